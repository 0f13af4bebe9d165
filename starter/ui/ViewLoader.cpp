#include "starter/ui/ViewLoader.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QMouseEvent>
#include <QUiLoader>
#include <QWidget>
#include <algorithm>
#include <exception>
#include <functional>

#include "starter/codec/LogHelper.h"
#include "starter/ui/ControllerRegistry.h"
#include "starter/ui/FlowPane.h"
#include "starter/ui/SkinPane.h"
#include "starter/ui/ViewController.h"

namespace com::kelto::starter {
namespace {

class Loader : public QUiLoader {
public:
    static std::unique_ptr<Loader> make() {
        // The loader loads every Designer plugin it finds when it is made; one of them brings
        // Qt Quick, tens of milliseconds and megabytes the windows never use. It finds none
        // when no plugin folder is set, so they are set aside while it is made.
        const QStringList paths = QCoreApplication::libraryPaths();
        QCoreApplication::setLibraryPaths({});
        auto loader = std::make_unique<Loader>();
        QCoreApplication::setLibraryPaths(paths);
        return loader;
    }

    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override {
        QWidget* pane = nullptr;
        if (className == u"SkinPane") {
            pane = new SkinPane(parent);
        } else if (className == u"FlowPane") {
            pane = new FlowPane(parent);
        } else {
            return QUiLoader::createWidget(className, parent, name);
        }
        pane->setObjectName(name);
        return pane;
    }
};

// Calls a handler for each click of any mouse button: a press and a release of that button on
// the element, while it is enabled. A failing handler is reported here: Qt's event delivery
// must not see exceptions.
class ClickBinding : public QObject {
public:
    ClickBinding(QWidget* element, std::function<void()> handler)
        : QObject(element), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                pressed_ |= static_cast<QMouseEvent*>(event)->button();
                break;
            case QEvent::MouseButtonRelease: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                auto* element = static_cast<QWidget*>(watched);
                bool wasPressed = pressed_.testFlag(mouse->button());
                pressed_.setFlag(mouse->button(), false);
                if (wasPressed && element->isEnabled() &&
                    element->rect().contains(mouse->position().toPoint())) {
                    run();
                }
                break;
            }
            default:
                break;
        }
        return false;
    }

private:
    void run() {
        try {
            handler_();
        } catch (const std::exception& e) {
            LogHelper::println(e);
        }
    }

    std::function<void()> handler_;
    Qt::MouseButtons pressed_;
};

[[noreturn]] void fail(const QString& layout, const QString& what) {
    throw ViewError(QStringLiteral("layout %1: %2").arg(layout, what).toStdString());
}

void bindFields(const QString& layout, QWidget& root, ViewController& controller) {
    for (const ViewController::Field& field : controller.fields()) {
        QObject* element = root.objectName() == field.id
                               ? &root
                               : root.findChild<QObject*>(field.id, Qt::FindChildrenRecursively);
        if (element == nullptr) {
            fail(layout, QStringLiteral("no element '%1'").arg(field.id));
        }
        if (!element->metaObject()->inherits(field.type)) {
            fail(layout, QStringLiteral("element '%1' is a %2, not a %3")
                             .arg(field.id, QLatin1String(element->metaObject()->className()),
                                  QLatin1String(field.type->className())));
        }
        field.assign(element);
    }
}

void bindHandlers(const QString& layout, QWidget& root, ViewController& controller) {
    const std::vector<ViewController::Handler> handlers = controller.handlers();
    QList<QWidget*> elements = root.findChildren<QWidget*>();
    elements.prepend(&root);
    for (QWidget* element : elements) {
        QVariant named = element->property("onMouseClicked");
        if (!named.isValid()) {
            continue;
        }
        QString name = named.toString();
        auto handler = std::find_if(handlers.begin(), handlers.end(),
                                    [&name](const auto& h) { return h.name == name; });
        if (handler == handlers.end()) {
            fail(layout, QStringLiteral("no handler '%1' in %2")
                             .arg(name, QLatin1String(controller.metaObject()->className())));
        }
        installClickHandler(element, handler->call);
    }
}

}  // namespace

View loadView(const QString& layout) {
    QFile file(QStringLiteral(":/%1.ui").arg(layout));
    if (!file.open(QIODevice::ReadOnly)) {
        fail(layout, QStringLiteral("no such resource"));
    }
    std::unique_ptr<Loader> loader = Loader::make();
    std::unique_ptr<QWidget> root(loader->load(&file));
    if (root == nullptr) {
        fail(layout, loader->errorString());
    }
    QString controllerName = root->property("controller").toString();
    std::unique_ptr<ViewController> controller = createController(controllerName);
    if (controller == nullptr) {
        fail(layout, controllerName.isEmpty()
                         ? QStringLiteral("names no controller")
                         : QStringLiteral("no controller '%1'").arg(controllerName));
    }
    bindFields(layout, *root, *controller);
    bindHandlers(layout, *root, *controller);
    // The view owns its controller from here on; both go together.
    ViewController* bound = controller.release();
    bound->setParent(root.get());
    bound->initialize();
    return {std::move(root), bound};
}

void installClickHandler(QWidget* element, std::function<void()> handler) {
    element->installEventFilter(new ClickBinding(element, std::move(handler)));
}

}  // namespace com::kelto::starter
