// The real program on a real X display, driven with xdotool as a user would: it starts, shows
// the notice or the login frame, follows the pointer's drag and ends by its close button, soon
// after the click, from the login and from the registration window; it logs in against the
// fake account server, shows the servers and hands one to the game; it registers an account
// and goes back to the login.
//
// Administrator here means root. Run as root, the test also starts the program as the user
// "nobody" (setpriv), from a copy of it in a temporary folder nobody can read, with HOME in a
// folder nobody owns. Run as another user, what needs the login window is skipped.
// Run as root, the test has a network of its own, where the fake account server takes the
// port the program sends to. The program's keyring is a file of the test's own.
// Each step leaves a screenshot of the window, alpha included, in artefacts/ of the build tree.

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <tuple>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

#include "Arguments.h"
#include "FakeAccountServer.h"
#include "X11Probe.h"

namespace {

[[noreturn]] void fail(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit) {
        fail(program + " " + arguments.join(' ') + " did not finish");
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString xdotool(const QStringList& arguments) {
    return run(QStringLiteral("xdotool"), arguments);
}

// Polls `ready` every 20 ms for at most `seconds`; says what it waited for when it gives up.
void waitFor(const char* what, int seconds, const std::function<bool()>& ready) {
    QDeadlineTimer deadline(seconds * 1000);
    while (!ready()) {
        if (deadline.hasExpired()) {
            fail(QStringLiteral("waited %1 s for %2").arg(seconds).arg(QLatin1String(what)));
        }
        QTest::qWait(20);
    }
}

QRect geometry(const QString& window) {
    QString shell = xdotool({"getwindowgeometry", "--shell", window});
    auto value = [&shell](const char* key) {
        QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^%1=(-?\\d+)$").arg(QLatin1String(key)),
                               QRegularExpression::MultilineOption)
                .match(shell);
        if (!m.hasMatch()) {
            fail("no " + QLatin1String(key) + " in: " + shell);
        }
        return m.captured(1).toInt();
    };
    return QRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
}

// Largest difference of any channel between two images of the same size; 256 for sizes that
// differ.
int distance(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        return 256;
    }
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)),
                              std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return worst;
}

// The user's home: without the program's folder, with it and a file in it, or a path where
// no folder can be made.
enum class Home { fresh, existing, impossible };

struct Account {
    uid_t uid;
    gid_t gid;
};

// The user the program runs as: nobody when the test runs as root and wants no
// administrator, else the test's own user.
std::optional<Account> dropTo(bool admin) {
    if (admin || ::geteuid() != 0) {
        return std::nullopt;
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
        fail("no user 'nobody' to run the program as");
    }
    return Account{nobody->pw_uid, nobody->pw_gid};
}

void giveTo(const QString& path, const std::optional<Account>& account) {
    if (account && ::chown(QFile::encodeName(path).constData(), account->uid, account->gid) != 0) {
        fail("cannot hand " + path + " to nobody");
    }
}

// The program's keyring: a file in `runtime`, the folder of the user's runtime files. Nothing
// reaches a session bus.
void useTestKeyring(QProcessEnvironment& environment, const QString& runtime) {
    environment.insert("SECRET_BACKEND", "file");
    environment.insert("SECRET_FILE_TEST_PATH", runtime + "/default.keyring");
    environment.insert("SECRET_FILE_TEST_PASSWORD", "keyring test password");
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
}

void saveShot(const QImage& shot, const QString& name) {
    if (!shot.save(QStringLiteral(KELTO_ARTEFACTS "/%1.png").arg(name))) {
        fail("cannot save the screenshot " + name);
    }
}

using com::kelto::fixtures::AccountReply;
using com::kelto::fixtures::FakeAccountServer;

// The port of the account server the program sends to, on this machine.
constexpr std::uint16_t ACCOUNT_PORT = 7777;
// Where the game client is looked for, under the program's working directory.
constexpr const char* GAME_CLIENT = "Binaries/Win64/MMOGame-Win64-Shipping.exe";

// The program run as root, from a folder of the test's own with a fresh home, its one window
// on the display, and the user's pointer and keys on it.
class Launcher {
public:
    explicit Launcher(const X11Probe& x11) : x11_(x11) {
        if (!scratch_.isValid() || !QDir().mkpath(home()) || !QDir().mkpath(runtime()) ||
            !QFile::setPermissions(runtime(),
                                   QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            fail("cannot prepare the program's folders");
        }
    }
    ~Launcher() {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished(5000);
        }
    }

    QString folder() const { return scratch_.path(); }
    QString home() const { return scratch_.filePath("home"); }
    QString runtime() const { return scratch_.filePath("run"); }

    // Puts the fake game client where the program looks for the game's.
    void installGameClient() {
        const QString at = scratch_.filePath(GAME_CLIENT);
        if (!QDir().mkpath(QFileInfo(at).path()) ||
            !QFile::copy(QStringLiteral(KELTO_FAKE_GAME_CLIENT), at)) {
            fail("cannot install the fake game client");
        }
    }

    // Starts the program and waits for its window's first paint.
    void start() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home());
        environment.insert("XDG_RUNTIME_DIR", runtime());
        environment.insert("QT_QPA_PLATFORM", "xcb");
        useTestKeyring(environment, runtime());
        program_.setProcessEnvironment(environment);
        program_.setWorkingDirectory(folder());
        program_.start(QStringLiteral(KELTO_STARTER), {});
        if (!program_.waitForStarted(10000)) {
            fail(program_.errorString());
        }
        waitFor("the program's window", 10, [&] {
            window_ = visibleWindow();
            return !window_.isEmpty() || !running();
        });
        if (window_.isEmpty()) {
            fail("no window: " + QString::fromUtf8(program_.readAllStandardOutput()));
        }
        waitFor("the window's first paint", 5,
                [&] { return qAlpha(shot().pixel(600, 300)) == 255; });
        // Off the controls, so that none shows its look under the pointer.
        point(QPoint(600, 300));
    }

    // The program's window that shows, or an empty text when none shows.
    QString visibleWindow() {
        return xdotool({"search", "--onlyvisible", "--pid", QString::number(program_.processId()),
                        "--name", "^kelto-starter$"})
            .section('\n', 0, 0);
    }
    bool running() const { return program_.state() != QProcess::NotRunning; }

    QImage shot() const { return x11_.image(window_.toULong()); }

    // Waits until the window's pixels in `area` are, or are no longer, those of `before`.
    QImage awaitArea(const char* what, const QImage& before, const QRect& area, bool same) {
        QImage now;
        waitFor(what, 10, [&] {
            now = shot();
            return (distance(now.copy(area), before.copy(area)) <= 2) == same;
        });
        return now;
    }

    void point(QPoint at) {
        xdotool(
            {"mousemove", "--window", window_, QString::number(at.x()), QString::number(at.y())});
    }
    void click(QPoint at, const char* button = "1") {
        point(at);
        xdotool({"click", button});
    }
    // Clicks into the field at `at` and types `text` there.
    void type(QPoint at, const QString& text) {
        click(at);
        xdotool({"type", "--delay", "30", text});
    }

    // How the program ended, within `seconds`.
    int awaitExit(int seconds) {
        if (!program_.waitForFinished(seconds * 1000)) {
            fail(QStringLiteral("waited %1 s for the program to end").arg(seconds));
        }
        if (program_.exitStatus() != QProcess::NormalExit) {
            fail("the program crashed");
        }
        return program_.exitCode();
    }

private:
    const X11Probe& x11_;
    QTemporaryDir scratch_;
    QProcess program_;
    QString window_;
};

// The login window's controls and places, as the program lays them out.
const QPoint loginAccount(367, 474);
const QPoint loginPassword(594, 475);
const QPoint loginButton(764, 477);
const QPoint registrationRibbon(200, 100);
const QRect loginMessage(698, 499, 130, 13);
// The registration window's.
const QPoint registerAccount(235, 126);
const QPoint registerPassword(235, 189);
const QPoint registerQQ(235, 249);
const QPoint registerOK(404, 190);
const QPoint registerBack(532, 189);
const QRect registerMessage(356, 239, 225, 23);
// The ribbon's lower part, below the header: only the login window paints it.
const QRect ribbonBelowHeader(60, 84, 280, 40);
// The one server button of a list of one: centred in the list at (39, 382), 789 by 124.
const QRect oneServerButton(371, 422, 124, 43);

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<X11Probe> x11_;

private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            QSKIP("needs an X display: run under xvfb-run");
        }
        x11_ = std::make_unique<X11Probe>();
        QVERIFY(QDir().mkpath(QStringLiteral(KELTO_ARTEFACTS)));
    }

    // Points are inside the window: some the images leave see-through, one they paint, the drag
    // handle, the close button, and the mouse button that clicks it (any button closes). The
    // folder that cannot be made stops nothing.
    void startsShowsAndCloses_data() {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<Home>("home");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<QPoint>>("seeThrough");
        QTest::addColumn<QPoint>("painted");
        QTest::addColumn<QPoint>("handle");
        QTest::addColumn<QPoint>("closeButton");
        QTest::addColumn<QString>("closeClick");
        const QList<QPoint> noticeCorners{{0, 0}, {341, 0}, {0, 214}, {341, 214}};
        for (auto [name, home, click] :
             {std::tuple{"notice", Home::fresh, "1"},
              std::tuple{"notice-home-exists", Home::existing, "3"},
              std::tuple{"notice-home-impossible", Home::impossible, "2"}}) {
            QTest::newRow(name) << false << home << QSize(342, 215) << noticeCorners
                                << QPoint(171, 160) << QPoint(150, 25) << QPoint(317, 26)
                                << QString::fromLatin1(click);
        }
        QTest::newRow("login") << true << Home::fresh << QSize(870, 533)
                               << QList<QPoint>{{0, 300}, {869, 300}, {1, 1}, {868, 531}}
                               << QPoint(600, 300) << QPoint(400, 20) << QPoint(832, 33)
                               << QStringLiteral("1");
    }

    void startsShowsAndCloses() {
        QFETCH(bool, admin);
        QFETCH(Home, home);
        QFETCH(QSize, size);
        QFETCH(QList<QPoint>, seeThrough);
        QFETCH(QPoint, painted);
        QFETCH(QPoint, handle);
        QFETCH(QString, closeClick);
        QFETCH(QPoint, closeButton);
        if (admin && ::geteuid() != 0) {
            QSKIP("the login window needs administrator rights: run the tests as root");
        }
        QProcess program;
        try {
            QTemporaryDir scratch;
            QVERIFY(scratch.isValid());
            const std::optional<Account> account = dropTo(admin);
            // A home that cannot hold a folder: its parent is a file.
            const QString homePath =
                home == Home::impossible ? scratch.filePath("file/home") : scratch.filePath("home");
            const QString runtime = scratch.filePath("run");
            QVERIFY(QDir().mkpath(runtime));
            if (home == Home::impossible) {
                QFile file(scratch.filePath("file"));
                QVERIFY(file.open(QIODevice::WriteOnly));
            } else {
                QVERIFY(QDir().mkpath(homePath));
                giveTo(homePath, account);
            }
            QFile::setPermissions(scratch.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ExeOwner | QFile::ReadOther |
                                                      QFile::ExeOther);
            QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            giveTo(runtime, account);

            // A folder of the program's own that is there already, with a file in it.
            const QString folder = homePath + "/.kelto";
            const QString kept = folder + "/cache";
            if (home == Home::existing) {
                QVERIFY(QDir().mkpath(folder));
                QFile file(kept);
                QVERIFY(file.open(QIODevice::WriteOnly) && file.write("remembered\n") == 11);
                file.close();
                giveTo(folder, account);
                giveTo(kept, account);
            }

            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("HOME", homePath);
            environment.insert("XDG_RUNTIME_DIR", runtime);
            environment.insert("QT_QPA_PLATFORM", "xcb");
            useTestKeyring(environment, runtime);
            QString executable = QStringLiteral(KELTO_STARTER);
            QStringList arguments;
            if (account) {
                // nobody may not reach the build tree, nor read the display's cookie.
                executable = scratch.filePath("kelto-starter");
                QVERIFY(QFile::copy(QStringLiteral(KELTO_STARTER), executable));
                QFile::setPermissions(executable, QFile::ReadOwner | QFile::ExeOwner |
                                                      QFile::ReadOther | QFile::ExeOther);
                if (environment.contains("XAUTHORITY")) {
                    QString cookie = scratch.filePath("Xauthority");
                    QVERIFY(QFile::copy(environment.value("XAUTHORITY"), cookie));
                    giveTo(cookie, account);
                    environment.insert("XAUTHORITY", cookie);
                }
                arguments = QStringList{QStringLiteral("--reuid=%1").arg(account->uid),
                                        QStringLiteral("--regid=%1").arg(account->gid),
                                        "--clear-groups", "--", executable};
                executable = QStringLiteral("setpriv");
            }
            program.setProcessEnvironment(environment);
            program.setWorkingDirectory(scratch.path());
            program.start(executable, arguments);
            QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
            const QString pid = QString::number(program.processId());

            QString window;
            waitFor("the program's window", 10, [&] {
                window =
                    xdotool({"search", "--onlyvisible", "--pid", pid, "--name", "^kelto-starter$"})
                        .section('\n', 0, 0);
                return !window.isEmpty() || program.state() == QProcess::NotRunning;
            });
            QVERIFY2(!window.isEmpty(), program.readAllStandardOutput().constData());
            const unsigned long id = window.toULong();

            QCOMPARE(xdotool({"getwindowname", window}), QStringLiteral("kelto-starter"));
            // No system frame or title bar, as any window manager reads it: decorations none.
            QStringList hints = run("xprop", {"-id", window, "_MOTIF_WM_HINTS"})
                                    .section('=', 1)
                                    .split(',', Qt::SkipEmptyParts);
            QVERIFY2(hints.size() >= 3 && (hints[0].trimmed().toUInt(nullptr, 16) & 2) != 0 &&
                         hints[2].trimmed().toUInt(nullptr, 16) == 0,
                     qPrintable("decorated: " + hints.join(',')));
            // The icons of logo.ico (logo.png is larger than X window icons go).
            QString icons = run("xprop", {"-id", window, "_NET_WM_ICON"});
            for (const char* icon : {"Icon (16 x 16)", "Icon (32 x 32)", "Icon (48 x 48)"}) {
                QVERIFY2(icons.contains(QLatin1String(icon)), icon);
            }
            QRect placed = geometry(window);
            QCOMPARE(placed.size(), size);
            QCOMPARE(x11_->depth(id), 32);

            // See-through wherever the images paint nothing: there is no window background.
            QImage shot;
            waitFor("the window's first paint", 5, [&] {
                shot = x11_->image(id);
                return qAlpha(shot.pixel(painted)) == 255;
            });
            QVERIFY(shot.save(QStringLiteral(KELTO_ARTEFACTS "/%1.png")
                                  .arg(QString::fromLatin1(QTest::currentDataTag()))));
            for (QPoint p : seeThrough) {
                QVERIFY2(qAlpha(shot.pixel(p)) == 0,
                         qPrintable(QStringLiteral("(%1, %2) is painted").arg(p.x()).arg(p.y())));
            }

            // The image cursor, with its hot spot at its top-left corner.
            const QImage arrow = QImage(QStringLiteral(KELTO_RESOURCES "/skin/login/cursor.png"))
                                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            xdotool({"mousemove", "--window", window, QString::number(handle.x()),
                     QString::number(handle.y())});
            QPoint hotSpot(-1, -1);
            int cursorDistance = 256;
            waitFor("the image cursor", 5, [&] {
                cursorDistance = distance(x11_->cursor(&hotSpot), arrow);
                return cursorDistance <= 2;
            });
            QCOMPARE(hotSpot, QPoint(0, 0));

            // Dragged by its handle, the window follows the pointer; it stays after the release.
            xdotool({"mousedown", "1"});
            xdotool({"mousemove_relative", "--", "40", "30"});
            const QPoint moved = placed.topLeft() + QPoint(40, 30);
            waitFor("the window to follow the drag", 5,
                    [&] { return geometry(window).topLeft() == moved; });
            xdotool({"mouseup", "1"});
            xdotool({"mousemove_relative", "--", "25", "25"});
            QTest::qWait(200);
            QCOMPARE(geometry(window).topLeft(), moved);

            xdotool({"mousemove", "--window", window, QString::number(closeButton.x()),
                     QString::number(closeButton.y())});
            xdotool({"click", closeClick});
            QVERIFY2(program.waitForFinished(10000), "the close button did not end the program");
            QCOMPARE(program.exitStatus(), QProcess::NormalExit);
            QCOMPARE(program.exitCode(), 0);

            QCOMPARE(QFileInfo(folder).isDir(), home != Home::impossible);
            if (home == Home::existing) {
                QFile file(kept);
                QVERIFY(file.open(QIODevice::ReadOnly));
                QCOMPARE(file.readAll(), QByteArray("remembered\n"));
            }
        } catch (const std::exception& e) {
            program.kill();
            program.waitForFinished(5000);
            QFAIL(e.what());
        }
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    }

    // A wrong password, then the right one: the message shows, then the server list; a click
    // on the server hides the window, the game client starts, and the program runs on until
    // the client ends.
    void logsInAndStartsTheGame() {
        if (::geteuid() != 0) {
            QSKIP("the login window needs administrator rights: run the tests as root");
        }
        try {
            FakeAccountServer server(ACCOUNT_PORT);
            server.script({AccountReply::json(R"({"retcode":-1,"message":"密码错误"})"),
                           AccountReply::json(
                               R"({"retcode":0,"token":"wait","servers":"127.0.0.1,7000/本机"})")});
            Launcher launcher(*x11_);
            launcher.installGameClient();
            launcher.start();
            const QImage opened = launcher.shot();

            launcher.type(loginAccount, "bob");
            launcher.type(loginPassword, "wrong");
            launcher.click(loginButton);
            QVERIFY2(server.awaitRequests(1, std::chrono::seconds(10)), "no login came");
            launcher.point(QPoint(600, 300));
            const QImage failed =
                launcher.awaitArea("the failure's message", opened, loginMessage, false);
            saveShot(failed, "login-failed");

            // The password field holds the wrong one still: it goes, the right one comes.
            launcher.click(loginPassword);
            xdotool({"key", "--delay", "30", "ctrl+a", "BackSpace"});
            xdotool({"type", "--delay", "30", "secret"});
            launcher.click(loginButton);
            QVERIFY2(server.awaitRequests(2, std::chrono::seconds(10)), "no second login came");
            const std::vector<com::kelto::fixtures::AccountRequest> logins = server.requests();
            QVERIFY2(logins[0].body.starts_with("name=bob&pass=wrong&"), logins[0].body.c_str());
            QVERIFY2(logins[1].body.starts_with("name=bob&pass=secret&"), logins[1].body.c_str());
            launcher.point(QPoint(600, 300));
            const QImage servers =
                launcher.awaitArea("the server list", failed, oneServerButton, false);
            saveShot(servers, "servers");
            QFile remembered(launcher.home() + "/.kelto/cache");
            QVERIFY(remembered.open(QIODevice::ReadOnly));
            QVERIFY(remembered.readAll().startsWith("bob\n"));

            launcher.click(oneServerButton.center(), "3");
            waitFor("the window to go", 10, [&] { return launcher.visibleWindow().isEmpty(); });
            QVERIFY(launcher.running());
            com::kelto::fixtures::Recorded client;
            waitFor("the game client's start", 10, [&] {
                try {
                    client = com::kelto::fixtures::readRecord(
                        (launcher.folder() + "/client-arguments").toStdString());
                    return true;
                } catch (const std::exception&) {
                    return false;
                }
            });
            QCOMPARE(client.arguments.size(), std::size_t(1));
            QVERIFY2(QString::fromStdString(client.arguments[0])
                         .endsWith(" /ticket:wait /AreaName:本机"),
                     client.arguments[0].c_str());
            // Past the watchdog's first check the game runs on.
            QTest::qWait(4000);
            QVERIFY(launcher.running());

            ::kill(static_cast<pid_t>(client.pid), SIGKILL);
            QCOMPARE(launcher.awaitExit(10), 0);
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }

    // The program ends soon after its last window closes, the login window or the
    // registration window: some tens of milliseconds after the release of the mouse button
    // that clicks the close button, and the bound leaves room for a loaded machine. The time
    // runs from the start of the release, xdotool's own start included, to the program's end.
    void endsSoonAfterItsWindowCloses_data() {
        QTest::addColumn<bool>("registration");
        QTest::newRow("login") << false;
        QTest::newRow("registration") << true;
    }

    void endsSoonAfterItsWindowCloses() {
        QFETCH(bool, registration);
        if (::geteuid() != 0) {
            QSKIP("the login window needs administrator rights: run the tests as root");
        }
        try {
            Launcher launcher(*x11_);
            launcher.start();
            if (registration) {
                const QImage login = launcher.shot();
                launcher.click(registrationRibbon);
                launcher.point(QPoint(600, 300));
                launcher.awaitArea("the registration window", login, ribbonBelowHeader, false);
            }
            launcher.point(QPoint(832, 33));
            xdotool({"mousedown", "1"});
            QElapsedTimer sinceTheRelease;
            sinceTheRelease.start();
            // Not waited for here: this thread sees the program's end meanwhile.
            QProcess release;
            release.start(QStringLiteral("xdotool"), {"mouseup", "1"});
            QCOMPARE(launcher.awaitExit(10), 0);
            const qint64 took = sinceTheRelease.elapsed();
            release.waitForFinished(10000);
            qInfo("the program ended %lld ms after the release on the close button", took);
            QVERIFY2(took < 1000, qPrintable(QStringLiteral("the program ended %1 ms after the "
                                                            "release, not within 1 s")
                                                 .arg(took)));
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }

    // A registration with letters typed into the QQ field, which takes only the digits; then
    // back to the login window, and closed.
    void registersAndGoesBack() {
        if (::geteuid() != 0) {
            QSKIP("the login window needs administrator rights: run the tests as root");
        }
        try {
            FakeAccountServer server(ACCOUNT_PORT);
            server.script({AccountReply::json("{}")});
            Launcher launcher(*x11_);
            launcher.start();
            const QImage login = launcher.shot();

            launcher.click(registrationRibbon);
            launcher.point(QPoint(600, 300));
            const QImage opened =
                launcher.awaitArea("the registration window", login, ribbonBelowHeader, false);
            saveShot(opened, "register");

            launcher.type(registerAccount, "carol");
            launcher.type(registerPassword, "pw");
            launcher.type(registerQQ, "12a3");
            launcher.click(registerOK);
            QVERIFY2(server.awaitRequests(1, std::chrono::seconds(10)), "no registration came");
            const std::string body = server.requests().front().body;
            QVERIFY2(body.starts_with("name=carol&pass=pw&uin=123&"), body.c_str());
            launcher.point(QPoint(600, 300));
            saveShot(
                launcher.awaitArea("the registration's message", opened, registerMessage, false),
                "registered");

            launcher.click(registerBack);
            launcher.point(QPoint(600, 300));
            saveShot(launcher.awaitArea("the login window", login, ribbonBelowHeader, true),
                     "back-to-login");
            QVERIFY(!QFile::exists(launcher.home() + "/.kelto/cache"));

            launcher.click(QPoint(832, 33));
            QCOMPARE(launcher.awaitExit(10), 0);
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }
};

QTEST_GUILESS_MAIN(WindowTest)
#include "WindowTest.moc"
