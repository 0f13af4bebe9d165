// The login window against a real keyring daemon that hangs (stopped), on a session bus of the
// test's own (dbus-run-session), and the fake account server on the port the program sends
// to: remembering a successful login waits for the keyring one limit in all, never one for the
// check of the remembered login and another for the protection, so the server list shows
// within 2.5 s of the reply; the remembered file stays as it was.

// Before any Qt header, whose `signals` keyword would break GLib's.
#include "tests/support/KeyringDaemon.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "FakeAccountServer.h"
#include "platform/DataProtection.h"
#include "starter/account/AccountProtocol.h"
#include "starter/account/HttpClient.h"
#include "starter/account/RememberedLogin.h"
#include "starter/ui/LoginController.h"
#include "starter/ui/PrimaryWindow.h"
#include "starter/ui/ServersController.h"
#include "tests/ui/ProgramStyle.h"
#include "tests/ui/TemporaryHome.h"

namespace com::kelto::starter {
namespace {

using namespace std::chrono_literals;
using fixtures::AccountReply;

// What the server list may take after the reply at most: one keyring limit and some.
constexpr auto LIST_WITHIN = 2500ms;

QByteArray protectedFile(const char* account, const char* password) {
    const std::string text = password;
    const std::vector<std::uint8_t> blob =
        platform::protectData({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    return QByteArray::fromStdString(protectedLoginText(account, blob));
}

}  // namespace

class LoginWithHungKeyringTest : public QObject {
    Q_OBJECT

    QTemporaryDir session;
    std::unique_ptr<::kelto::test::KeyringDaemon> daemon;

private slots:
    void initTestCase() {
        QVERIFY2(std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr,
                 "needs a session bus of its own: run it under dbus-run-session");
        QVERIFY2(!::kelto::test::secretServiceOnBus(), "another keyring daemon is on this bus");
        QVERIFY(session.isValid());
        const QString runtime = session.filePath(u"run"_qs);
        QVERIFY(QDir().mkdir(runtime));
        QVERIFY(QFile::setPermissions(
            runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        qputenv("XDG_DATA_HOME", session.filePath(u"data"_qs).toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
        qunsetenv("SECRET_BACKEND");
        // The daemon would show its prompts there.
        qunsetenv("DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
        daemon = std::make_unique<::kelto::test::KeyringDaemon>(session.path().toStdString());
        QTRY_VERIFY2_WITH_TIMEOUT(::kelto::test::secretServiceOnBus(),
                                  "waited for the keyring daemon on the bus", 10000);
        HttpClient::globalInit();
        QApplication::setQuitOnLastWindowClosed(false);
        QVERIFY(sample::applyProgramStyle());
    }

    void cleanupTestCase() { daemon.reset(); }

    // A null file: none is remembered.
    void rememberingWaitsForTheKeyringOnce_data() {
        QTest::addColumn<QByteArray>("remembered");
        QTest::newRow("the same login") << protectedFile("bob", "secret");
        QTest::newRow("the same account, another password") << protectedFile("bob", "other");
        QTest::newRow("another account") << protectedFile("alice", "secret");
        QTest::newRow("none") << QByteArray();
    }

    void rememberingWaitsForTheKeyringOnce() {
        QFETCH(QByteArray, remembered);
        sample::TemporaryHome home;
        QVERIFY(home.isValid());
        if (!remembered.isNull()) {
            QFile file(home.cache());
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(remembered) == remembered.size());
        }
        fixtures::FakeAccountServer server(GATEWAY_PORT);
        server.script({AccountReply::json(R"({"retcode":0,"token":"t","servers":"h,1/一区"})")});
        // The window opens while the keyring still answers.
        PrimaryWindow window;
        window.switchView(u"login-view"_qs);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* login = qobject_cast<LoginController*>(window.controller());
        QVERIFY(login != nullptr);
        login->usernameField->setText(u"bob"_qs);
        login->passwordField->setText(u"secret"_qs);

        daemon->stop();
        QTest::mouseClick(login->btnLogin, Qt::LeftButton);
        const auto clicked = std::chrono::steady_clock::now();
        QTRY_VERIFY2_WITH_TIMEOUT(qobject_cast<ServersController*>(window.controller()),
                                  "waited for the server list", 10000);
        const auto took = std::chrono::steady_clock::now() - clicked;
        daemon->resume();

        QVERIFY2(took < LIST_WITHIN,
                 qPrintable(u"the server list took %1 ms"_qs.arg(
                     std::chrono::duration_cast<std::chrono::milliseconds>(took).count())));
        QFile file(home.cache());
        QCOMPARE(file.exists(), !remembered.isNull());
        if (!remembered.isNull()) {
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), remembered);
        }
    }
};

}  // namespace com::kelto::starter

QTEST_MAIN(com::kelto::starter::LoginWithHungKeyringTest)
#include "LoginWithHungKeyringTest.moc"
