// The login window on the offscreen platform against the fake account server on the port the
// program sends to: what goes out for the two fields, what each failure shows, that a waiting
// login takes no second click, and where a success leads, also when the user has left for the
// registration window meanwhile. The keyring is a file of the test's own.

#include <QClipboard>
#include <QCryptographicHash>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "protocol/BuildConfig.h"
#include "starter/ui/LoginController.h"
#include "starter/ui/RegisterController.h"
#include "starter/ui/ServersController.h"
#include "tests/ui/AccountWindows.h"

namespace com::kelto::starter {
namespace {

using namespace std::chrono_literals;
using fixtures::AccountReply;

const std::string REFUSED = R"({"retcode":-1,"message":"密码错误"})";

QList<QPushButton*> serverButtons(const ServersController* servers) {
    return servers->serversListPane->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
}

// Records, the first time the label goes out of sight, whether it was hidden by itself while
// the window still showed the login, rather than with its view.
class FirstHide : public QObject {
public:
    FirstHide(QLabel* label, PrimaryWindow& window, std::optional<bool>& hiddenFirst)
        : QObject(label), window_(window), hiddenFirst_(hiddenFirst) {
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && !hiddenFirst_) {
            hiddenFirst_ = static_cast<QWidget*>(watched)->isHidden() &&
                           qobject_cast<LoginController*>(window_.controller()) != nullptr;
        }
        return false;
    }

private:
    PrimaryWindow& window_;
    std::optional<bool>& hiddenFirst_;
};

// Keeps a view the window has replaced from being dropped.
class KeepsView : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        return event->type() == QEvent::DeferredDelete;
    }
};

}  // namespace

class LoginTest : public QObject, sample::AccountWindows {
    Q_OBJECT

    LoginController* login = nullptr;

    void fill(const QString& account, const QString& password) {
        login->usernameField->setText(account);
        login->passwordField->setText(password);
    }

private slots:
    void initTestCase() { QVERIFY(setUpProgram()); }

    void init() {
        login = setUpCase<LoginController>(QStringLiteral("login-view"));
        QVERIFY(login != nullptr);
    }

    void cleanup() { tearDownCase(); }

    // Each way a login fails, with the message it shows: the fields stay as typed, the button
    // takes the next click and nothing is remembered. An empty reply stands for no server.
    void aFailureShowsItsMessage_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("serverUp");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("message");
        const QString some = QString::fromStdString(REFUSED);
        QTest::newRow("both fields empty")
            << u""_qs << u""_qs << true << some << false << u"请输入账号！"_qs;
        QTest::newRow("account empty")
            << u""_qs << u"secret"_qs << true << some << false << u"请输入账号！"_qs;
        QTest::newRow("account of spaces")
            << u"   "_qs << u"secret"_qs << true << some << false << u"请输入账号！"_qs;
        QTest::newRow("account of control characters")
            << u"\t \u001f"_qs << u"secret"_qs << true << some << false << u"请输入账号！"_qs;
        QTest::newRow("password empty")
            << u"bob"_qs << u""_qs << true << some << false << u"请输入密码！"_qs;
        QTest::newRow("no server")
            << u"bob"_qs << u"secret"_qs << false << QString() << false << u"数据解析失败"_qs;
        QTest::newRow("no JSON") << u"bob"_qs << u"secret"_qs << true << u"<html>busy</html>"_qs
                                 << true << u"数据解析失败"_qs;
        QTest::newRow("JSON null")
            << u"bob"_qs << u"secret"_qs << true << u"null"_qs << true << u"数据解析失败"_qs;
        QTest::newRow("refused") << u"bob"_qs << u"secret"_qs << true << some << true
                                 << u"密码错误"_qs;
        QTest::newRow("refused without a message")
            << u"bob"_qs << u"secret"_qs << true << uR"({"retcode":1})"_qs << true << u""_qs;
        QTest::newRow("no ticket") << u"bob"_qs << u"secret"_qs << true
                                   << uR"({"retcode":0,"message":"无票据","servers":"a,1/一区"})"_qs
                                   << true << u"无票据"_qs;
        QTest::newRow("no server line")
            << u"bob"_qs << u"secret"_qs << true
            << uR"({"retcode":0,"message":"无服务器","token":"t","servers":"\n"})"_qs << true
            << u"无服务器"_qs;
    }

    void aFailureShowsItsMessage() {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(bool, serverUp);
        QFETCH(QString, reply);
        QFETCH(bool, sent);
        QFETCH(QString, message);
        if (serverUp) {
            server->script({AccountReply::json(reply.toStdString())});
        } else {
            server.reset();
        }
        fill(account, password);

        QTest::mouseClick(login->btnLogin, Qt::LeftButton);
        QTRY_VERIFY2_WITH_TIMEOUT(login->btnLogin->isEnabled(),
                                  "waited for the login button to take clicks again",
                                  sample::REPLY_MS);

        QCOMPARE(login->messageLabel->text(), message);
        QVERIFY(login->messageLabel->isVisible());
        QCOMPARE(login->messageLabel->size(), login->messageLabel->sizeHint());
        QCOMPARE(login->usernameField->text(), account);
        QCOMPARE(login->passwordField->text(), password);
        QCOMPARE(window->controller(), static_cast<ViewController*>(login));
        QVERIFY(!LoginController::getCacheInfo());
        if (server) {
            QVERIFY(gotRequests(sent ? 1 : 0));
        }
    }

    // The account goes trimmed, the password as typed, both signed as they go.
    void theLoginGoesAsTypedAndSigned_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("signedAccount");
        QTest::addColumn<QString>("fields");
        QTest::newRow("plain") << u"bob"_qs << u"secret"_qs << u"bob"_qs
                               << u"name=bob&pass=secret"_qs;
        QTest::newRow("spaces around both")
            << u"  bob \t"_qs << u" pass word "_qs << u"bob"_qs << u"name=bob&pass=+pass+word+"_qs;
        QTest::newRow("password of spaces")
            << u"bob"_qs << u"   "_qs << u"bob"_qs << u"name=bob&pass=+++"_qs;
        QTest::newRow("CJK") << u"测试 a.b"_qs << u"密码&="_qs << u"测试 a.b"_qs
                             << u"name=%E6%B5%8B%E8%AF%95+a.b&pass=%E5%AF%86%E7%A0%81%26%3D"_qs;
    }

    void theLoginGoesAsTypedAndSigned() {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(QString, signedAccount);
        QFETCH(QString, fields);
        server->script({AccountReply::json(REFUSED)});
        fill(account, password);

        QTest::mouseClick(login->btnLogin, Qt::LeftButton);
        QVERIFY2(server->awaitRequests(1, 10s), "waited 10 s for the login to come");
        QTRY_VERIFY2_WITH_TIMEOUT(login->btnLogin->isEnabled(),
                                  "waited for the login button to take clicks again",
                                  sample::REPLY_MS);

        const QString signingText = QString::fromUtf8(SIGNING_TEXT.data(), SIGNING_TEXT.size());
        const QByteArray sign =
            QCryptographicHash::hash(
                (signingText + signedAccount + password + u"V3.0.0"_qs + signingText).toUtf8(),
                QCryptographicHash::Md5)
                .toHex();
        const fixtures::AccountRequest request = server->requests().front();
        QCOMPARE(request.requestLine(), std::string("POST /login.do HTTP/1.1"));
        QCOMPARE(request.header("Content-Type"),
                 std::vector<std::string>{"application/x-www-form-urlencoded"});
        QCOMPARE(request.body, fields.toStdString() + "&version=V3.0.0&client=1.0.3.94&sign=" +
                                   sign.toStdString() + "&" + sample::machineFields());
    }

    // A line break pasted into either field is dropped and the text around it kept, as a
    // browser's text field does: the form carries the one-line name and password.
    void aPastedLineBreakIsDropped_data() {
        QTest::addColumn<bool>("intoAccount");
        QTest::addColumn<QString>("pasted");
        QTest::newRow("account, CR") << true << u"bo\rb"_qs;
        QTest::newRow("account, LF") << true << u"b\nob\n"_qs;
        QTest::newRow("account, CRLF") << true << u"\r\nbo\r\nb"_qs;
        QTest::newRow("password, CR") << false << u"sec\rret"_qs;
        QTest::newRow("password, LF") << false << u"secret\n"_qs;
        QTest::newRow("password, CRLF") << false << u"se\r\ncr\r\net"_qs;
    }

    void aPastedLineBreakIsDropped() {
        QFETCH(bool, intoAccount);
        QFETCH(QString, pasted);
        server->script({AccountReply::json(REFUSED)});
        fill(u"bob"_qs, u"secret"_qs);
        QLineEdit* field = intoAccount ? login->usernameField : login->passwordField;
        field->clear();
        field->setFocus();
        QGuiApplication::clipboard()->setText(pasted);
        field->paste();
        QCOMPARE(field->text(), intoAccount ? u"bob"_qs : u"secret"_qs);

        QTest::mouseClick(login->btnLogin, Qt::LeftButton);
        QVERIFY2(server->awaitRequests(1, 10s), "waited 10 s for the login to come");
        QVERIFY(server->requests().front().body.starts_with("name=bob&pass=secret&version="));
    }

    // A click of any mouse button on the login button logs in; Enter in a field or on the
    // button does not.
    void onlyAMouseClickLogsIn_data() {
        QTest::addColumn<std::function<void(LoginController*)>>("gesture");
        QTest::addColumn<bool>("sent");
        using Gesture = std::function<void(LoginController*)>;
        QTest::newRow("left click")
            << Gesture([](LoginController* l) { QTest::mouseClick(l->btnLogin, Qt::LeftButton); })
            << true;
        QTest::newRow("right click")
            << Gesture([](LoginController* l) { QTest::mouseClick(l->btnLogin, Qt::RightButton); })
            << true;
        QTest::newRow("middle click")
            << Gesture([](LoginController* l) { QTest::mouseClick(l->btnLogin, Qt::MiddleButton); })
            << true;
        QTest::newRow("Enter in the password field") << Gesture([](LoginController* l) {
            l->passwordField->setFocus();
            QTest::keyClick(l->passwordField, Qt::Key_Return);
            QTest::keyClick(l->passwordField, Qt::Key_Enter);
        }) << false;
        QTest::newRow("Enter in the account field") << Gesture([](LoginController* l) {
            l->usernameField->setFocus();
            QTest::keyClick(l->usernameField, Qt::Key_Return);
        }) << false;
        QTest::newRow("keys on the button") << Gesture([](LoginController* l) {
            QTest::keyClick(l->btnLogin, Qt::Key_Space);
            QTest::keyClick(l->btnLogin, Qt::Key_Return);
        }) << false;
    }

    void onlyAMouseClickLogsIn() {
        QFETCH(std::function<void(LoginController*)>, gesture);
        QFETCH(bool, sent);
        server->script({AccountReply::json(REFUSED)});
        fill(u"bob"_qs, u"secret"_qs);
        gesture(login);
        QVERIFY(gotRequests(sent ? 1 : 0));
        QTRY_VERIFY2_WITH_TIMEOUT(login->btnLogin->isEnabled(),
                                  "waited for the login button to take clicks again",
                                  sample::REPLY_MS);
        QCOMPARE(login->messageLabel->isVisible(), sent);
    }

    // While the login waits its button takes no click and shows its disabled image undimmed.
    void aWaitingLoginTakesNoSecondClick() {
        server->script({AccountReply::never()});
        fill(u"bob"_qs, u"secret"_qs);
        QTest::mouseClick(login->btnLogin, Qt::LeftButton);
        QVERIFY2(server->awaitRequests(1, 10s), "waited 10 s for the login to come");
        QVERIFY(!login->btnLogin->isEnabled());

        QTest::mouseClick(login->btnLogin, Qt::LeftButton);
        QTest::mouseClick(login->btnLogin, Qt::RightButton);
        QVERIFY(!server->awaitRequests(2, sample::NOTHING_SENT));

        const auto look = [this](const char* image) {
            const QImage skin = QImage(QStringLiteral(":/skin/login/%1").arg(QLatin1String(image)))
                                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            const QImage shown = login->btnLogin->grab().toImage().convertToFormat(
                QImage::Format_ARGB32_Premultiplied);
            return shown == skin;
        };
        QVERIFY2(look("btn_login_d.png"), "the waiting button is not the disabled image");
        QVERIFY(!look("btn_login_n.png"));

        // The server gives up the connection without a reply: the login failed.
        server->release();
        QTRY_VERIFY2_WITH_TIMEOUT(login->btnLogin->isEnabled(),
                                  "waited for the login button to take clicks again",
                                  sample::REPLY_MS);
        QCOMPARE(login->messageLabel->text(), u"数据解析失败"_qs);
        QVERIFY(look("btn_login_n.png"));
    }

    // The message of a failed login goes before the server list shows; the list holds a
    // button per usable line and the ticket, and the login is remembered.
    void aSuccessAfterAFailureHidesTheMessageAndShowsTheServers() {
        server->script({AccountReply::json(REFUSED),
                        AccountReply::json(R"({"retcode":0,"token":"ticket-1","servers":)"
                                           R"("10.0.0.5,7000/一区\na,7000/\n,7001/七区"})")});
        fill(u" bob "_qs, u" secret"_qs);
        QTest::mouseClick(login->btnLogin, Qt::LeftButton);
        QTRY_VERIFY2_WITH_TIMEOUT(login->messageLabel->isVisible(),
                                  "waited for the failure's message", sample::REPLY_MS);
        std::optional<bool> hiddenFirst;
        new FirstHide(login->messageLabel, *window, hiddenFirst);

        QTest::mouseClick(login->btnLogin, Qt::LeftButton);
        QTRY_VERIFY2_WITH_TIMEOUT(qobject_cast<ServersController*>(window->controller()),
                                  "waited for the server list", sample::REPLY_MS);

        QCOMPARE(hiddenFirst, std::optional(true));
        const auto* servers = qobject_cast<ServersController*>(window->controller());
        QCOMPARE(servers->ticket, u"ticket-1"_qs);
        QStringList names;
        for (const QPushButton* button : serverButtons(servers)) {
            names.append(button->text());
        }
        QCOMPARE(names, (QStringList{u"一区"_qs, u"七区"_qs}));
        QVERIFY(window->isVisible());
        QVERIFY(window->view()->isVisible());

        const std::optional<LoginController::CacheInfo> remembered =
            LoginController::getCacheInfo();
        QVERIFY(remembered.has_value());
        QCOMPARE(remembered->account, u"bob"_qs);
        QCOMPARE(remembered->password, std::optional(u" secret"_qs));
    }

    // The user opens the registration window before the reply is handled: the login is
    // remembered all the same, and the registration window stays. The login window either
    // waits to be dropped or has gone.
    void aSuccessAfterTheUserLeftIsRememberedAndChangesNoWindow_data() {
        QTest::addColumn<bool>("dropped");
        QTest::newRow("login view not yet dropped") << false;
        QTest::newRow("login view dropped") << true;
    }

    void aSuccessAfterTheUserLeftIsRememberedAndChangesNoWindow() {
        QFETCH(bool, dropped);
        server->script({AccountReply::json(R"({"retcode":0,"token":"t","servers":"h,1/一区"})")});
        fill(u"bob"_qs, u"secret"_qs);
        QPointer<QWidget> loginView = window->view();
        QPointer<LoginController> controller = login;
        if (!dropped) {
            loginView->installEventFilter(new KeepsView(loginView));
        }

        // No event is handled between the two clicks, so the reply's task comes after both.
        QTest::mouseClick(login->btnLogin, Qt::LeftButton);
        QTest::mouseClick(login->btnRegiter, Qt::LeftButton);
        auto* registration = qobject_cast<RegisterController*>(window->controller());
        QVERIFY(registration != nullptr);
        if (dropped) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(controller.isNull());
        }

        QTRY_VERIFY2_WITH_TIMEOUT(LoginController::getCacheInfo().has_value(),
                                  "waited for the login to be remembered", sample::REPLY_MS);
        QCOMPARE(LoginController::getCacheInfo()->account, u"bob"_qs);
        QCOMPARE(window->controller(), static_cast<ViewController*>(registration));
        QVERIFY(window->view()->isVisible());
        QVERIFY(window->isVisible());
        QCOMPARE(controller.isNull(), dropped);
        if (!dropped) {
            QVERIFY(!loginView->isVisible());
        }
    }

    // A message shows inside the frame, clear of the fields and buttons, and whole when the
    // window can hold it: below the login button, sized to its text, as the layout has it
    // when it fits there; else along the footer below the fields; else wrapped across the
    // window above them. One longer than that holds fills it and ends in an ellipsis. The next
    // short one is back at the layout's place.
    void aMessageShowsInsideTheWindow_data() { sample::addMessageRows(u"密码错误"_qs); }

    void aMessageShowsInsideTheWindow() {
        QFETCH(QString, message);
        QFETCH(bool, whole);
        QLabel* label = login->messageLabel;
        const auto atItsPlace = [label] {
            return label->geometry() == QRect(QPoint(698, 495), label->sizeHint());
        };
        sample::timed(QTest::currentDataTag(), [&] { login->doLoginFailed(message); });

        const QRect frame(QPoint(22, 14), QPoint(848, 519));
        // The layout puts the label on the login button's last two rows, where the button's
        // image is see-through.
        QList<QRect> controls{login->usernameField->geometry(), login->passwordField->geometry(),
                              login->btnLogin->geometry().adjusted(0, 0, 0, -2),
                              login->btnRegiter->geometry(), login->btnClose->geometry()};
        for (const char* caption : {"usernameCaption", "passwordCaption"}) {
            controls.append(window->view()->findChild<QLabel*>(QLatin1String(caption))->geometry());
        }
        const QString bad = sample::messageShownBadly(label, message, whole, frame, controls);
        QVERIFY2(bad.isEmpty(), qPrintable(bad));
        if (message.size() < 10) {
            QCOMPARE(label->text(), message);
            QVERIFY(atItsPlace());
        }
        login->doLoginFailed(u"密码错误"_qs);
        QVERIFY(atItsPlace());
    }

    // The registration button opens the registration window in the same primary window.
    void theRegistrationButtonOpensRegistration() {
        QPointer<QWidget> loginView = window->view();
        QTest::mouseClick(login->btnRegiter, Qt::RightButton);
        QVERIFY(qobject_cast<RegisterController*>(window->controller()) != nullptr);
        QVERIFY(window->isVisible());
        QVERIFY(window->view()->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(loginView.isNull());
    }

    void closingClosesTheWindow() {
        QTest::mouseClick(login->btnClose, Qt::MiddleButton);
        QVERIFY(!window->isVisible());
    }
};

}  // namespace com::kelto::starter

QTEST_MAIN(com::kelto::starter::LoginTest)
#include "LoginTest.moc"
