// The view machinery on the offscreen platform: loading and binding layouts, the view switch,
// click handlers and dragging the window by its handle.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <functional>

#include "starter/ui/FlowPane.h"
#include "starter/ui/GameController.h"
#include "starter/ui/InfoController.h"
#include "starter/ui/LoginController.h"
#include "starter/ui/PrimaryWindow.h"
#include "starter/ui/RegisterController.h"
#include "starter/ui/ServersController.h"
#include "starter/ui/ViewLoader.h"
#include "tests/ui/ProgramStyle.h"

namespace com::kelto::starter {
namespace {

using Binding = std::pair<QObject*, const char*>;

// What each controller's fields must hold after loading: the element of the field's name.
std::vector<Binding> bindings(ViewController& controller) {
    if (auto* info = qobject_cast<InfoController*>(&controller)) {
        return {{info->headerPane, "headerPane"}, {info->btnClose, "btnClose"}};
    }
    if (auto* servers = qobject_cast<ServersController*>(&controller)) {
        return {{servers->headerPane, "headerPane"},
                {servers->btnClose, "btnClose"},
                {servers->serversListPane, "serversListPane"}};
    }
    if (auto* reg = qobject_cast<RegisterController*>(&controller)) {
        return {{reg->headerPane, "headerPane"},
                {reg->btnClose, "btnClose"},
                {reg->btnBack, "btnBack"},
                {reg->btnOK, "btnOK"},
                {reg->usernameField, "usernameField"},
                {reg->passwordField, "passwordField"},
                {reg->bindingField, "bindingField"},
                {reg->messageLabel, "messageLabel"}};
    }
    auto& login = dynamic_cast<LoginController&>(controller);
    return {{login.btnClose, "btnClose"},           {login.dragPane, "dragPane"},
            {login.usernameField, "usernameField"}, {login.passwordField, "passwordField"},
            {login.messageLabel, "messageLabel"},   {login.btnLogin, "btnLogin"},
            {login.btnRegiter, "btnRegiter"}};
}

// The element of the drag handle, by layout.
QWidget* dragHandle(ViewController& controller) {
    if (auto* info = qobject_cast<InfoController*>(&controller)) {
        return info->headerPane;
    }
    if (auto* servers = qobject_cast<ServersController*>(&controller)) {
        return servers->headerPane;
    }
    if (auto* reg = qobject_cast<RegisterController*>(&controller)) {
        return reg->headerPane;
    }
    return dynamic_cast<LoginController&>(controller).dragPane;
}

void send(QWidget* target, QEvent::Type type, QPointF scene, QPointF screen, Qt::MouseButton button,
          Qt::MouseButtons buttons) {
    QPointF local = target->mapFrom(target->window(), scene);
    QMouseEvent event(type, local, scene, screen, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

}  // namespace

class ViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QApplication::setQuitOnLastWindowClosed(false);
        QVERIFY(sample::applyProgramStyle());
    }

    void loadingBindsEveryFieldToItsElement_data() {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("controllerClass");
        QTest::newRow("notice") << "info-view"
                                << "com::kelto::starter::InfoController";
        QTest::newRow("login") << "login-view"
                               << "com::kelto::starter::LoginController";
        QTest::newRow("servers") << "servers-view"
                                 << "com::kelto::starter::ServersController";
        QTest::newRow("register") << "register-view"
                                  << "com::kelto::starter::RegisterController";
    }

    void loadingBindsEveryFieldToItsElement() {
        QFETCH(QString, layout);
        QFETCH(QString, controllerClass);
        View view = loadView(layout);
        QVERIFY(view.controller != nullptr);
        QCOMPARE(QString::fromLatin1(view.controller->metaObject()->className()), controllerClass);
        QCOMPARE(view.controller->parent(), view.root.get());
        QVERIFY(!view.controller->draged);
        for (auto [element, id] : bindings(*view.controller)) {
            QVERIFY2(element != nullptr, id);
            QCOMPARE(element->objectName(), QString::fromLatin1(id));
            QVERIFY(view.root->isAncestorOf(static_cast<QWidget*>(element)));
        }
    }

    // Where each element shows, in the root's coordinates: the footer's controls are placed by
    // their offset from the footer at (0, 473). None may be cut off by the pane holding it, as
    // Qt clips every widget to its parent.
    void elementsShowWhereTheFramePutsThem_data() {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QRect>("place");
        const QPoint footer(0, 473);
        const auto row = [](const char* layout, const char* id, QRect place) {
            QTest::newRow((QByteArray(layout) + " " + id).constData())
                << QString::fromLatin1(layout) << QString::fromLatin1(id) << place;
        };
        row("info-view", "headerPane", QRect(7, 10, 325, 30));
        row("info-view", "btnClose", QRect(7 + 299, 10 + 5, 23, 23));
        row("info-view", "noticeLabel", QRect(10, 47, 319, 100));
        // The frame the 870-wide windows share. The side borders are turned in place (see the
        // style tests); the frame image, 828 by 417 at (21, 66), is stretched 1.17 times
        // about its centre.
        for (auto [layout, header] :
             {std::pair{"login-view", "loginHeader"}, std::pair{"register-view", "headerPane"},
              std::pair{"servers-view", "headerPane"}, std::pair{"game-view", "loginHeader"}}) {
            row(layout, header, QRect(0, 0, 870, 80));
            row(layout, "dragPane", QRect(17, 7, 841, 37));
            row(layout, "btnClose", QRect(821, 22, 23, 23));
            row(layout, "loginFooter", QRect(footer, QSize(870, 60)));
            if (layout != std::string_view("login-view")) {
                row(layout, "frameImage", QRect(21, 31, 828, 488));
            }
        }
        row("login-view", "loginBg", QRect(14, 14, 841, 509));
        row("login-view", "btnRegiter", QRect(60, 37, 280, 89));
        row("login-view", "usernameCaption", QRect(footer + QPoint(240, -8), QSize(40, 20)));
        row("login-view", "passwordCaption", QRect(footer + QPoint(467, -7), QSize(40, 20)));
        row("login-view", "usernameField", QRect(footer + QPoint(290, -16), QSize(154, 35)));
        row("login-view", "passwordField", QRect(footer + QPoint(517, -15), QSize(154, 35)));
        row("login-view", "btnLogin", QRect(footer + QPoint(692, -16), QSize(144, 40)));
        row("register-view", "usernameCaption", QRect(103, 116, 40, 20));
        row("register-view", "usernameField", QRect(158, 109, 154, 35));
        row("register-view", "passwordCaption", QRect(103, 179, 40, 20));
        row("register-view", "passwordField", QRect(158, 172, 154, 35));
        row("register-view", "btnOK", QRect(353, 171, 102, 38));
        row("register-view", "btnBack", QRect(481, 170, 102, 38));
        row("register-view", "bindingField", QRect(158, 232, 154, 35));
        row("register-view", "messageLabel", QRect(356, 239, 225, 23));
        row("servers-view", "serversListPane", QRect(39, 382, 789, 124));
    }

    // The style classes that give each element its look, the texts it shows and, for a label
    // that fits its text, that the text starts at the label's place and is not cut.
    void elementsCarryTheirStylesAndTexts_data() {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("classes");
        QTest::addColumn<QString>("text");
        const auto row = [](const char* layout, const char* id, QStringList classes,
                            const char* text = "") {
            QTest::newRow((QByteArray(layout) + " " + id).constData())
                << QString::fromLatin1(layout) << QString::fromLatin1(id) << classes
                << QString::fromUtf8(text);
        };
        for (auto [layout, root, header] :
             {std::tuple{"login-view", "loginWindow", "loginHeader"},
              std::tuple{"register-view", "registerWindow", "headerPane"},
              std::tuple{"servers-view", "serversWindow", "headerPane"},
              std::tuple{"game-view", "gameWindow", "loginHeader"}}) {
            row(layout, root, {"login-window"});
            row(layout, header, {"login-header"});
            row(layout, "btnClose", {"btn-close"});
            row(layout, "loginFooter", {"login-footer"});
            row(layout, "loginLeft", {"login-left"});
            row(layout, "loginRight", {"login-right"});
        }
        row("login-view", "loginBg", {"login-bg"});
        row("login-view", "btnRegiter", {"reg-button"});
        row("login-view", "usernameCaption", {"label-username"});
        row("login-view", "passwordCaption", {"label-password"});
        row("login-view", "usernameField", {"text-input"});
        row("login-view", "passwordField", {"text-input"});
        row("login-view", "btnLogin", {"btn-login"});
        row("register-view", "usernameCaption", {"label-username"});
        row("register-view", "passwordCaption", {"label-password"});
        row("register-view", "usernameField", {"text-input"});
        row("register-view", "passwordField", {"text-input"});
        row("register-view", "bindingField", {"text-input"});
        row("register-view", "btnOK", {"btn-ok"});
        row("register-view", "btnBack", {"btn-back"});
        row("register-view", "qqCaption", {}, "QQ");
        row("register-view", "messageLabel", {});
        row("servers-view", "serversListPane", {});
    }

    void elementsCarryTheirStylesAndTexts() {
        QFETCH(QString, layout);
        QFETCH(QString, id);
        QFETCH(QStringList, classes);
        QFETCH(QString, text);
        View view = loadView(layout);
        QWidget* element =
            view.root->objectName() == id ? view.root.get() : view.root->findChild<QWidget*>(id);
        QVERIFY2(element != nullptr, qPrintable(id));
        QCOMPARE(element->property("styleClass").toStringList(), classes);
        if (auto* label = qobject_cast<QLabel*>(element)) {
            QCOMPARE(label->text(), text);
        }
        if (auto* button = qobject_cast<QPushButton*>(element)) {
            // The skin draws the buttons' captions.
            QCOMPARE(button->text(), text);
        }
    }

    // The registration's QQ caption: alice blue, 14 pixels, drawn from its place and whole.
    void qqCaptionFitsItsText() {
        PrimaryWindow window;
        window.switchView(QStringLiteral("register-view"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* caption = window.view()->findChild<QLabel*>("qqCaption");
        QVERIFY(caption != nullptr);
        QCOMPARE(caption->palette().color(QPalette::WindowText), QColor(0xf0f8ff));
        QCOMPARE(caption->font().pixelSize(), 14);
        QCOMPARE(caption->alignment(), Qt::AlignLeft | Qt::AlignTop);
        QVERIFY(caption->rect().contains(QRect(QPoint(0, 0), caption->sizeHint())));
    }

    void elementsShowWhereTheFramePutsThem() {
        QFETCH(QString, layout);
        QFETCH(QString, id);
        QFETCH(QRect, place);
        PrimaryWindow window;
        window.switchView(layout);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget* root = window.view();
        auto* element = root->findChild<QWidget*>(id);
        QVERIFY2(element != nullptr, qPrintable(id));
        QCOMPARE(QRect(element->mapTo(root, QPoint(0, 0)), element->size()), place);
        for (QWidget* inner = element; inner != root; inner = inner->parentWidget()) {
            QVERIFY2(inner->parentWidget()->rect().contains(inner->geometry()),
                     qPrintable(inner->objectName() + " is cut off by its pane"));
        }
    }

    // The password is never shown; the message waits hidden in alice blue until there is one.
    void fieldsStartAsTheUserExpects_data() {
        QTest::addColumn<QString>("layout");
        QTest::newRow("login") << "login-view";
        QTest::newRow("register") << "register-view";
    }

    void fieldsStartAsTheUserExpects() {
        QFETCH(QString, layout);
        PrimaryWindow window;
        window.switchView(layout);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget* view = window.view();
        auto* password = view->findChild<QLineEdit*>("passwordField");
        auto* message = view->findChild<QLabel*>("messageLabel");
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        for (QLineEdit* field : view->findChildren<QLineEdit*>()) {
            QVERIFY(field->text().isEmpty());
            if (field != password) {
                QCOMPARE(field->echoMode(), QLineEdit::Normal);
            }
        }
        QVERIFY(!message->isVisible());
        QCOMPARE(message->palette().color(QPalette::WindowText), QColor(0xf0f8ff));
    }

    void noticeShowsOnlyItsText() {
        PrimaryWindow window;
        window.switchView(QStringLiteral("info-view"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QList<QLabel*> labels = window.view()->findChildren<QLabel*>();
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels[0]->text(), QStringLiteral("请以管理员权限启动登陆器！"));
        QCOMPARE(labels[0]->alignment(), Qt::AlignCenter);
        QCOMPARE(labels[0]->palette().color(QPalette::WindowText), QColor(0xfcf8f8));
        QCOMPARE(labels[0]->font().pixelSize(), 14);
        QCOMPARE(window.view()->findChildren<QPushButton*>().size(), 1);
    }

    void brokenLayoutsAreRefused_data() {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "no-such-view"
                                 << "layout no-such-view: no such resource";
        QTest::newRow("not a layout") << "broken-not-a-layout"
                                      << "layout broken-not-a-layout: ";
        QTest::newRow("no controller") << "broken-no-controller"
                                       << "layout broken-no-controller: names no controller";
        QTest::newRow("unknown controller")
            << "broken-unknown-controller"
            << "layout broken-unknown-controller: no controller 'NoSuchController'";
        QTest::newRow("missing field") << "broken-missing-field"
                                       << "layout broken-missing-field: no element 'headerPane'";
        QTest::newRow("mistyped field")
            << "broken-mistyped-field"
            << "layout broken-mistyped-field: element 'btnClose' is a QLabel, not a QPushButton";
        QTest::newRow("unknown handler")
            << "broken-unknown-handler"
            << "layout broken-unknown-handler: no handler 'onNothing' in "
               "com::kelto::starter::InfoController";
    }

    void brokenLayoutsAreRefused() {
        QFETCH(QString, layout);
        QFETCH(QString, message);
        if (layout == u"broken-not-a-layout") {
            // Qt's own report of the same failure.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Designer: ")));
        }
        try {
            loadView(layout);
            QFAIL("loaded");
        } catch (const ViewError& e) {
            QVERIFY2(QString::fromStdString(e.what()).startsWith(message), e.what());
        }
    }

    // The login window's close button closes the primary window, whichever mouse button
    // clicks it; a press or release alone, or a disabled button, does nothing.
    void clicksOfAnyButtonReachTheHandler_data() {
        QTest::addColumn<std::function<void(QPushButton*)>>("gesture");
        QTest::addColumn<bool>("closes");
        using Gesture = std::function<void(QPushButton*)>;
        QTest::newRow("left") << Gesture([](QPushButton* b) {
            QTest::mouseClick(b, Qt::LeftButton);
        }) << true;
        QTest::newRow("right") << Gesture([](QPushButton* b) {
            QTest::mouseClick(b, Qt::RightButton);
        }) << true;
        QTest::newRow("middle") << Gesture([](QPushButton* b) {
            QTest::mouseClick(b, Qt::MiddleButton);
        }) << true;
        QTest::newRow("released outside") << Gesture([](QPushButton* b) {
            QTest::mousePress(b, Qt::LeftButton);
            QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(-4, -4));
        }) << false;
        QTest::newRow("release without press")
            << Gesture([](QPushButton* b) { QTest::mouseRelease(b, Qt::LeftButton); }) << false;
        QTest::newRow("released another button") << Gesture([](QPushButton* b) {
            QTest::mousePress(b, Qt::RightButton);
            QTest::mouseRelease(b, Qt::LeftButton);
        }) << false;
        QTest::newRow("disabled") << Gesture([](QPushButton* b) {
            b->setEnabled(false);
            QTest::mouseClick(b, Qt::LeftButton);
        }) << false;
    }

    void clicksOfAnyButtonReachTheHandler() {
        QFETCH(std::function<void(QPushButton*)>, gesture);
        QFETCH(bool, closes);
        PrimaryWindow window;
        window.switchView(QStringLiteral("login-view"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        gesture(dynamic_cast<LoginController&>(*window.controller()).btnClose);
        QCOMPARE(window.isVisible(), !closes);
    }

    void switchingReplacesTheView() {
        PrimaryWindow window;
        window.setWindowTitle(QStringLiteral("title"));
        window.switchView(QStringLiteral("info-view"));
        window.show();
        const Qt::WindowFlags flags = window.windowFlags();
        QPointer<QWidget> oldView = window.view();
        QPointer<ViewController> oldController = window.controller();
        QCOMPARE(window.size(), QSize(342, 215));

        bool prepared = false;
        window.switchView(QStringLiteral("login-view"), [&](ViewController& next) {
            // Between loading and showing: the new controller is initialised, the old view
            // still shows.
            auto& login = dynamic_cast<LoginController&>(next);
            QVERIFY(login.dragPane != nullptr);
            QCOMPARE(window.view(), oldView.data());
            prepared = true;
        });
        QVERIFY(prepared);

        QWidget* view = window.view();
        QVERIFY(view != oldView);
        QCOMPARE(view->parentWidget(), &window);
        QCOMPARE(view->geometry(), QRect(0, 0, 870, 533));
        QCOMPARE(window.size(), QSize(870, 533));
        QCOMPARE(window.minimumSize(), window.maximumSize());
        QVERIFY(view->isVisible());
        QVERIFY(!view->autoFillBackground());
        QCOMPARE(view->cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(view->cursor().hotSpot(), QPoint(0, 0));
        QCOMPARE(view->cursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
                 QImage(QStringLiteral(":/skin/login/cursor.png"))
                     .convertToFormat(QImage::Format_ARGB32));
        QCOMPARE(window.windowTitle(), QStringLiteral("title"));
        QCOMPARE(window.windowFlags(), flags);

        QVERIFY(!oldView->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(oldView.isNull());
        QVERIFY(oldController.isNull());
    }

    void aFailedSwitchKeepsTheView_data() {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("prepareFails");
        QTest::newRow("layout missing") << "no-such-view" << false;
        QTest::newRow("layout broken") << "broken-missing-field" << false;
        QTest::newRow("prepare fails") << "login-view" << true;
    }

    void aFailedSwitchKeepsTheView() {
        QFETCH(QString, layout);
        QFETCH(bool, prepareFails);
        PrimaryWindow window;
        window.switchView(QStringLiteral("info-view"));
        QWidget* view = window.view();
        ViewController* controller = window.controller();
        QPointer<ViewController> next;
        auto prepare = [&](ViewController& c) {
            next = &c;
            if (prepareFails) {
                throw std::runtime_error("no servers");
            }
        };
        QVERIFY_THROWS_EXCEPTION(std::exception, window.switchView(layout, prepare));
        QCOMPARE(window.view(), view);
        QCOMPARE(window.controller(), controller);
        QVERIFY(next.isNull());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly), QList<QWidget*>{view});
        QCOMPARE(window.size(), QSize(342, 215));
    }

    // Scene positions are inside the window; screen positions are absolute. The window starts
    // at (123, 45).
    void draggingTheHandleMovesTheWindow_data() {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<std::function<void(QWidget*, QWidget*)>>("gesture");
        QTest::addColumn<QPoint>("position");
        using Gesture = std::function<void(QWidget*, QWidget*)>;
        auto press = [](QWidget* on, QPointF scene) {
            send(on, QEvent::MouseButtonPress, scene, scene, Qt::LeftButton, Qt::LeftButton);
        };
        auto drag = [](QWidget* on, QPointF screen) {
            send(on, QEvent::MouseMove, QPointF(1, 1), screen, Qt::NoButton, Qt::LeftButton);
        };
        auto release = [](QWidget* on) {
            send(on, QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                 Qt::NoButton);
        };
        for (QString layout : {QStringLiteral("info-view"), QStringLiteral("login-view"),
                               QStringLiteral("servers-view"), QStringLiteral("register-view")}) {
            auto row = [&](const char* name) {
                return &(QTest::addRow("%s: %s", qPrintable(layout), name) << layout);
            };
            *row("press then drag") << Gesture([=](QWidget* handle, QWidget*) {
                press(handle, {40, 12});
                drag(handle, {500, 300});
            }) << QPoint(460, 288);
            *row("each drag from the pointer") << Gesture([=](QWidget* handle, QWidget*) {
                press(handle, {40, 12});
                drag(handle, {500, 300});
                drag(handle, {610, 350});
            }) << QPoint(570, 338);
            *row("drag without press") << Gesture([=](QWidget* handle, QWidget*) {
                drag(handle, {500, 300});
            }) << QPoint(123, 45);
            *row("press elsewhere") << Gesture([=](QWidget* handle, QWidget* view) {
                press(view, {200, 150});
                drag(handle, {500, 300});
            }) << QPoint(123, 45);
            *row("after release") << Gesture([=](QWidget* handle, QWidget*) {
                press(handle, {40, 12});
                release(handle);
                drag(handle, {500, 300});
            }) << QPoint(123, 45);
            *row("moved without a button") << Gesture([=](QWidget* handle, QWidget*) {
                press(handle, {40, 12});
                send(handle, QEvent::MouseMove, QPointF(1, 1), {500, 300}, Qt::NoButton,
                     Qt::NoButton);
            }) << QPoint(123, 45);
            *row("next press measures anew") << Gesture([=](QWidget* handle, QWidget*) {
                press(handle, {40, 12});
                release(handle);
                press(handle, {100, 20});
                drag(handle, {500, 300});
            }) << QPoint(400, 280);
            if (layout == u"servers-view" || layout == u"register-view") {
                // The drag pane inside the header is part of the handle: what it does not take
                // goes on to the header.
                *row("press and drag on the drag pane") << Gesture([=](QWidget*, QWidget* view) {
                    auto* inner = view->findChild<QWidget*>("dragPane");
                    press(inner, {40, 12});
                    drag(inner, {500, 300});
                }) << QPoint(460, 288);
            }
        }
    }

    void draggingTheHandleMovesTheWindow() {
        QFETCH(QString, layout);
        QFETCH(std::function<void(QWidget*, QWidget*)>, gesture);
        QFETCH(QPoint, position);
        PrimaryWindow window;
        window.switchView(layout);
        window.move(123, 45);
        window.show();
        gesture(dragHandle(*window.controller()), window.view());
        QCOMPARE(window.pos(), position);
    }
};

}  // namespace com::kelto::starter

QTEST_MAIN(com::kelto::starter::ViewTest)
#include "ViewTest.moc"
