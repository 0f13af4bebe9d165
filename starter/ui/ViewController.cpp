#include "starter/ui/ViewController.h"

#include <QEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QValidator>
#include <QWidget>
#include <cmath>
#include <optional>
#include <utility>

namespace com::kelto::starter {
namespace {

// Watches the drag handle's mouse events for its controller; the handle still gets them.
class DragHandlers : public QObject {
public:
    DragHandlers(ViewController& controller, QWidget* handle)
        : QObject(handle), controller_(controller) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick: {
                // Qt reports a quick second press as a double click; it starts a drag all
                // the same.
                QPointF scene = static_cast<QMouseEvent*>(event)->scenePosition();
                controller_.offsetX = scene.x();
                controller_.offsetY = scene.y();
                controller_.draged = true;
                break;
            }
            case QEvent::MouseMove: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                if (controller_.draged && mouse->buttons() != Qt::NoButton) {
                    // From the pointer's absolute position every time: nothing accumulates,
                    // so a lost event cannot make the window drift.
                    QPointF screen = mouse->globalPosition();
                    static_cast<QWidget*>(watched)->window()->move(
                        int(std::lround(screen.x() - controller_.offsetX)),
                        int(std::lround(screen.y() - controller_.offsetY)));
                }
                break;
            }
            case QEvent::MouseButtonRelease:
                controller_.draged = false;
                break;
            default:
                break;
        }
        return false;
    }

private:
    ViewController& controller_;
};

// What a one-line field lets in. Qt's line edit keeps a pasted line break in its text (it only
// draws it as a space); the validator sees every change, typed, pasted, dropped or set, and
// what it makes of the text is what the field takes.
class OneLineValidator : public QValidator {
public:
    OneLineValidator(std::optional<QRegularExpression> allowed, QObject* parent)
        : QValidator(parent), allowed_(std::move(allowed)) {}

    State validate(QString& text, int& cursor) const override {
        for (qsizetype at = text.size(); at-- > 0;) {
            if (text[at] == u'\r' || text[at] == u'\n') {
                text.remove(at, 1);
                if (at < cursor) {
                    --cursor;
                }
            }
        }
        return !allowed_ || allowed_->match(text).hasMatch() ? Acceptable : Invalid;
    }

private:
    std::optional<QRegularExpression> allowed_;
};

}  // namespace

ViewController::Post ViewController::uiThread() {
    // Made on the UI thread, so what is posted to it runs there; never deleted, so that a
    // reply that comes while the program ends, its windows gone, still has a live receiver.
    static QObject* const mailbox = new QObject;
    return [](std::function<void()> task) {
        QMetaObject::invokeMethod(mailbox, std::move(task), Qt::QueuedConnection);
    };
}

void ViewController::installDragHandlers(QWidget* handle) {
    handle->installEventFilter(new DragHandlers(*this, handle));
}

void ViewController::takeOneLine(QLineEdit* field) {
    field->setValidator(new OneLineValidator(std::nullopt, field));
}

void ViewController::acceptDigitsOnly(QLineEdit* field) {
    // [0-9], as \d would also take other scripts' digits.
    field->setValidator(new OneLineValidator(
        QRegularExpression(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]*"))), field));
}

}  // namespace com::kelto::starter
