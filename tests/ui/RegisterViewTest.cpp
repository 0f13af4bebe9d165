// The registration window on the offscreen platform against the fake account server on the
// port the program sends to: the QQ field's input rule, what goes out for the three fields,
// what each outcome shows, the close button and the way back to the login window. The keyring
// is a file of the test's own.

#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <array>
#include <chrono>
#include <functional>
#include <string>

#include "starter/ui/LoginController.h"
#include "starter/ui/RegisterController.h"
#include "tests/ui/AccountWindows.h"

namespace com::kelto::starter {
namespace {

using namespace std::chrono_literals;
using fixtures::AccountReply;

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class RegisterViewTest : public QObject, sample::AccountWindows {
    Q_OBJECT

    RegisterController* reg = nullptr;

    void fill(const QString& account, const QString& password, const QString& qq) {
        reg->usernameField->setText(account);
        reg->passwordField->setText(password);
        reg->bindingField->setText(qq);
    }

private slots:
    void initTestCase() { QVERIFY(setUpProgram()); }

    void init() {
        reg = setUpCase<RegisterController>(QStringLiteral("register-view"));
        QVERIFY(reg != nullptr);
    }

    void cleanup() { tearDownCase(); }

    // Only ASCII digits go in; any edit that would insert something else changes nothing at
    // all, and taking text out always works.
    void qqTakesOnlyAsciiDigits_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<std::function<void(QLineEdit*)>>("edit");
        QTest::addColumn<QString>("after");
        using Edit = std::function<void(QLineEdit*)>;
        auto paste = [](const QString& text) {
            return Edit([text](QLineEdit* f) {
                QGuiApplication::clipboard()->setText(text);
                f->paste();
            });
        };
        auto selectAllThen = [](const char* keys) {
            return Edit([keys](QLineEdit* f) {
                f->selectAll();
                QTest::keyClicks(f, keys);
            });
        };
        QTest::newRow("typed 1, 2, a")
            << u""_qs << Edit([](QLineEdit* f) { QTest::keyClicks(f, "12a"); }) << u"12"_qs;
        QTest::newRow("pasted digits") << u"5"_qs << paste(u"37"_qs) << u"537"_qs;
        QTest::newRow("pasted with a space") << u"5"_qs << paste(u"1 2"_qs) << u"5"_qs;
        QTest::newRow("pasted with a letter") << u"5"_qs << paste(u"12a3"_qs) << u"5"_qs;
        QTest::newRow("pasted full-width digits") << u"5"_qs << paste(u"１２"_qs) << u"5"_qs;
        QTest::newRow("pasted Arabic-Indic digit") << u"5"_qs << paste(u"٣"_qs) << u"5"_qs;
        QTest::newRow("all selected, a letter") << u"123"_qs << selectAllThen("a") << u"123"_qs;
        QTest::newRow("all selected, a digit") << u"123"_qs << selectAllThen("4") << u"4"_qs;
        QTest::newRow("backspace")
            << u"123"_qs << Edit([](QLineEdit* f) { QTest::keyClick(f, Qt::Key_Backspace); })
            << u"12"_qs;
        QTest::newRow("all selected, deleted") << u"123"_qs << Edit([](QLineEdit* f) {
            f->selectAll();
            QTest::keyClick(f, Qt::Key_Delete);
        }) << u""_qs;
        QTest::newRow("cut") << u"123"_qs << Edit([](QLineEdit* f) {
            f->setSelection(1, 1);
            f->cut();
        }) << u"13"_qs;
        QTest::newRow("emptied by the program")
            << u"123"_qs << Edit([](QLineEdit* f) { f->setText(QString()); }) << u""_qs;
    }

    void qqTakesOnlyAsciiDigits() {
        QFETCH(QString, before);
        QFETCH(std::function<void(QLineEdit*)>, edit);
        QFETCH(QString, after);
        reg->bindingField->setText(before);
        reg->bindingField->setFocus();
        edit(reg->bindingField);
        QCOMPARE(reg->bindingField->text(), after);
    }

    // The other fields take any text.
    void accountAndPasswordTakeAnyText() {
        for (QLineEdit* field : {reg->usernameField, reg->passwordField}) {
            field->setFocus();
            QTest::keyClicks(field, "a 1");
            QCOMPARE(field->text(), u"a 1"_qs);
        }
    }

    // Each outcome of a click on OK with what it shows: the fields stay as typed but after a
    // success, the button takes the next click, and the remembered login stays as it was.
    // An empty reply stands for no server.
    void aRegistrationShowsItsOutcome_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("qq");
        QTest::addColumn<bool>("serverUp");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("message");
        const QString refused = uR"({"retcode":2,"message":"账号已存在"})"_qs;
        QTest::newRow("all three empty")
            << u""_qs << u""_qs << u""_qs << true << refused << false << u"请输入账号！"_qs;
        QTest::newRow("account empty")
            << u""_qs << u"pw"_qs << u"123"_qs << true << refused << false << u"请输入账号！"_qs;
        QTest::newRow("account of spaces") << u"  \t"_qs << u"pw"_qs << u"123"_qs << true << refused
                                           << false << u"请输入账号！"_qs;
        QTest::newRow("password empty")
            << u"bob"_qs << u""_qs << u"123"_qs << true << refused << false << u"请输入密码！"_qs;
        QTest::newRow("QQ empty") << u"bob"_qs << u"pw"_qs << u""_qs << true << refused << false
                                  << u"请输入QQ！"_qs;
        QTest::newRow("QQ just beyond 64 bits")
            << u"bob"_qs << u"pw"_qs << u"9223372036854775808"_qs << true << refused << false
            << u"QQ号码过长！"_qs;
        QTest::newRow("QQ of twenty digits") << u"bob"_qs << u"pw"_qs << u"12345678901234567890"_qs
                                             << true << refused << false << u"QQ号码过长！"_qs;
        QTest::newRow("no server") << u"bob"_qs << u"pw"_qs << u"123"_qs << false << QString()
                                   << false << u"数据解析失败"_qs;
        QTest::newRow("no JSON") << u"bob"_qs << u"pw"_qs << u"123"_qs << true
                                 << u"<html>busy</html>"_qs << true << u"数据解析失败"_qs;
        QTest::newRow("refused") << u"bob"_qs << u"pw"_qs << u"123"_qs << true << refused << true
                                 << u"账号已存在"_qs;
        QTest::newRow("refused without a message") << u"bob"_qs << u"pw"_qs << u"123"_qs << true
                                                   << uR"({"retcode":2})"_qs << true << u""_qs;
        QTest::newRow("empty object")
            << u"bob"_qs << u"pw"_qs << u"123"_qs << true << u"{}"_qs << true << u"注册成功"_qs;
        QTest::newRow("succeeded with a message")
            << u"bob"_qs << u"pw"_qs << u"123"_qs << true << uR"({"retcode":0,"message":"好"})"_qs
            << true << u"注册成功"_qs;
    }

    void aRegistrationShowsItsOutcome() {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(QString, qq);
        QFETCH(bool, serverUp);
        QFETCH(QString, reply);
        QFETCH(bool, sent);
        QFETCH(QString, message);
        if (serverUp) {
            server->script({AccountReply::json(reply.toStdString())});
        } else {
            server.reset();
        }
        fill(account, password, qq);

        QTest::mouseClick(reg->btnOK, Qt::LeftButton);
        QTRY_VERIFY2_WITH_TIMEOUT(reg->messageLabel->isVisible(),
                                  "waited for the registration's message", sample::REPLY_MS);

        QCOMPARE(reg->messageLabel->text(), message);
        QVERIFY(reg->btnOK->isEnabled());
        const bool emptied = message == u"注册成功";
        QCOMPARE(reg->usernameField->text(), emptied ? QString() : account);
        QCOMPARE(reg->passwordField->text(), emptied ? QString() : password);
        QCOMPARE(reg->bindingField->text(), emptied ? QString() : qq);
        QVERIFY(!QFile::exists(home->cache()));
        if (server) {
            QVERIFY(gotRequests(sent ? 1 : 0));
        }
    }

    // The account goes trimmed, the password as typed and the QQ text as its number.
    void theRegistrationGoesAsTyped_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("qq");
        QTest::addColumn<QString>("fields");
        QTest::newRow("plain") << u"bob"_qs << u"pw"_qs << u"12345"_qs
                               << u"name=bob&pass=pw&uin=12345"_qs;
        QTest::newRow("spaces around both, leading zeros")
            << u" bob\t"_qs << u" p w "_qs << u"000123"_qs << u"name=bob&pass=+p+w+&uin=123"_qs;
        QTest::newRow("password of spaces")
            << u"bob"_qs << u"   "_qs << u"7"_qs << u"name=bob&pass=+++&uin=7"_qs;
        QTest::newRow("largest QQ") << u"bob"_qs << u"pw"_qs << u"9223372036854775807"_qs
                                    << u"name=bob&pass=pw&uin=9223372036854775807"_qs;
        QTest::newRow("zero") << u"测试"_qs << u"pw"_qs << u"0000"_qs
                              << u"name=%E6%B5%8B%E8%AF%95&pass=pw&uin=0"_qs;
    }

    void theRegistrationGoesAsTyped() {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(QString, qq);
        QFETCH(QString, fields);
        server->script({AccountReply::json("{}")});
        fill(account, password, qq);

        QTest::mouseClick(reg->btnOK, Qt::RightButton);
        QVERIFY2(server->awaitRequests(1, 10s), "waited 10 s for the registration to come");
        QTRY_VERIFY2_WITH_TIMEOUT(reg->messageLabel->isVisible(),
                                  "waited for the registration's message", sample::REPLY_MS);

        const fixtures::AccountRequest request = server->requests().front();
        QCOMPARE(request.requestLine(), std::string("POST /register.do HTTP/1.1"));
        QCOMPARE(request.header("Content-Type"),
                 std::vector<std::string>{"application/x-www-form-urlencoded"});
        QCOMPARE(request.body, fields.toStdString() + "&" + sample::machineFields());
    }

    // A line break pasted into any of the three fields is dropped and the text around it
    // kept, as a browser's text field does; the QQ field then takes the digits.
    void aPastedLineBreakIsDropped_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("pasted");
        QTest::newRow("account, CR") << 0 << u"bo\rb"_qs;
        QTest::newRow("account, LF") << 0 << u"b\nob\n"_qs;
        QTest::newRow("account, CRLF") << 0 << u"\r\nbo\r\nb"_qs;
        QTest::newRow("password, CR") << 1 << u"p\rw"_qs;
        QTest::newRow("password, LF") << 1 << u"pw\n"_qs;
        QTest::newRow("password, CRLF") << 1 << u"\r\np\r\nw"_qs;
        QTest::newRow("QQ, CRLF") << 2 << u"12\r\n3\r\n"_qs;
    }

    void aPastedLineBreakIsDropped() {
        QFETCH(int, field);
        QFETCH(QString, pasted);
        server->script({AccountReply::json("{}")});
        fill(u"bob"_qs, u"pw"_qs, u"123"_qs);
        QLineEdit* into =
            std::array{reg->usernameField, reg->passwordField, reg->bindingField}[field];
        const QString expected = into->text();
        into->clear();
        into->setFocus();
        QGuiApplication::clipboard()->setText(pasted);
        into->paste();
        QCOMPARE(into->text(), expected);

        QTest::mouseClick(reg->btnOK, Qt::LeftButton);
        QVERIFY2(server->awaitRequests(1, 10s), "waited 10 s for the registration to come");
        QCOMPARE(server->requests().front().body,
                 "name=bob&pass=pw&uin=123&" + sample::machineFields());
    }

    // While a registration waits its button takes no click; one that fails keeps the fields,
    // so that the next click sends them again.
    void aWaitingRegistrationTakesNoSecondClick() {
        server->script({AccountReply::never(), AccountReply::json("{}")});
        fill(u"bob"_qs, u"pw"_qs, u"1"_qs);
        QTest::mouseClick(reg->btnOK, Qt::LeftButton);
        QVERIFY2(server->awaitRequests(1, 10s), "waited 10 s for the registration to come");
        QVERIFY(!reg->btnOK->isEnabled());
        QTest::mouseClick(reg->btnOK, Qt::LeftButton);
        QVERIFY(!server->awaitRequests(2, sample::NOTHING_SENT));

        server->release();
        QTRY_VERIFY2_WITH_TIMEOUT(reg->btnOK->isEnabled(),
                                  "waited for the OK button to take clicks again",
                                  sample::REPLY_MS);
        QCOMPARE(reg->messageLabel->text(), u"数据解析失败"_qs);
        QTest::mouseClick(reg->btnOK, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(reg->messageLabel->text(), u"注册成功"_qs, sample::REPLY_MS);
        QCOMPARE(server->requests().size(), std::size_t(2));
        QCOMPARE(server->requests()[1].body, server->requests()[0].body);
    }

    // A registration neither logs in nor remembers: back at the login window, the fields show
    // the last login that succeeded, not the account just registered.
    void backAfterASuccessShowsTheLastRememberedLogin() {
        LoginController::setCacheInfo(u"bob"_qs, u"secret"_qs);
        const QByteArray remembered = fileBytes(home->cache());
        QVERIFY(remembered.startsWith("bob\n"));
        server->script({AccountReply::json("{}")});
        fill(u"carol"_qs, u"other"_qs, u"42"_qs);
        QTest::mouseClick(reg->btnOK, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(reg->messageLabel->text(), u"注册成功"_qs, sample::REPLY_MS);

        QTest::mouseClick(reg->btnBack, Qt::LeftButton);
        const auto* login = qobject_cast<LoginController*>(window->controller());
        QVERIFY(login != nullptr);
        QCOMPARE(login->usernameField->text(), u"bob"_qs);
        QCOMPARE(login->passwordField->text(), u"secret"_qs);
        QCOMPARE(fileBytes(home->cache()), remembered);
    }

    // A message shows inside the frame's inner line, clear of the fields and buttons, and
    // whole when the window can hold it: beside the QQ field in the layout's 225 by 23 place
    // when it fits there; else from there on to the right and down, wrapped. One longer than
    // that holds fills it and ends in an ellipsis. The next short one is back at the place.
    void aMessageShowsInsideTheWindow_data() { sample::addMessageRows(u"注册成功"_qs); }

    void aMessageShowsInsideTheWindow() {
        QFETCH(QString, message);
        QFETCH(bool, whole);
        QLabel* label = reg->messageLabel;
        const QRect place(356, 239, 225, 23);
        sample::timed(QTest::currentDataTag(), [&] { reg->doFailed(message); });

        const QRect inner(QPoint(36, 80), QPoint(833, 501));
        QList<QRect> controls;
        for (const QWidget* control :
             std::initializer_list<const QWidget*>{reg->usernameField, reg->passwordField,
                                                   reg->bindingField, reg->btnOK, reg->btnBack}) {
            controls.append(control->geometry());
        }
        const QString bad = sample::messageShownBadly(label, message, whole, inner, controls);
        QVERIFY2(bad.isEmpty(), qPrintable(bad));
        if (message.size() < 10) {
            QCOMPARE(label->text(), message);
            QCOMPARE(label->geometry(), place);
        }
        reg->doFailed(u"注册成功"_qs);
        QCOMPARE(label->geometry(), place);
    }

    void closingClosesTheWindow() {
        QTest::mouseClick(reg->btnClose, Qt::RightButton);
        QVERIFY(!window->isVisible());
    }

    // Back shows the login window in the same primary window; this view goes with its
    // controller.
    void backShowsTheLoginWindow() {
        QPointer<QWidget> registration = window->view();
        QPointer<ViewController> controller = reg;
        QTest::mouseClick(reg->btnBack, Qt::LeftButton);
        QVERIFY(qobject_cast<LoginController*>(window->controller()) != nullptr);
        QVERIFY(window->isVisible());
        QVERIFY(window->view()->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(registration.isNull());
        QVERIFY(controller.isNull());
    }
};

}  // namespace com::kelto::starter

QTEST_MAIN(com::kelto::starter::RegisterViewTest)
#include "RegisterViewTest.moc"
