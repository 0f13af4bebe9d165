// The whole road of the program as a user goes it, in the local world: the real kelto-starter,
// run as root (the stand-in for administrator rights) from a game folder of the test's own with
// a home of its own, its keyring a file there, against the world's account server (served in
// this process, so that each request is seen byte for byte as it came), the world's game server
// and its game client at the game client's path. xdotool types, clicks and presses Home as a
// user would; what the windows show is compared with the same views drawn here, unseen, from
// the program's own layouts and style sheet. One run goes from the login window to the end the
// game client brings, then starts the program once more.
//
// Run as root, the test has a network of its own (fixtures/OwnNetwork.h), where the fixed ports
// of the account server (7777), the game server (7000) and the relay (18071 upward) meet
// nothing else. Each window leaves a screenshot, alpha included, in artefacts/ of the build
// tree.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "Arguments.h"
#include "FakeAccountServer.h"
#include "StartedProgram.h"
#include "TestSupport.h"
#include "WorldAccount.h"
#include "WorldPackets.h"
#include "platform/DataProtection.h"
#include "protocol/BuildConfig.h"
#include "protocol/packet4client/Packets.h"
#include "starter/account/AccountProtocol.h"
#include "starter/account/HttpClient.h"
#include "starter/codec/ByteBufferStreamFactory.h"
#include "starter/relay/GameProxy.h"
#include "starter/ui/GameController.h"
#include "starter/ui/LoginController.h"
#include "starter/ui/PrimaryWindow.h"
#include "starter/ui/RegisterController.h"
#include "starter/ui/ServersController.h"
#include "tests/ui/ProgramStyle.h"
#include "tests/ui/X11Probe.h"

namespace com::kelto::starter {
namespace {

using namespace std::chrono_literals;
using fixtures::AccountRequest;
using fixtures::FakeAccountServer;
using fixtures::StartedProgram;
using Bytes = std::vector<std::uint8_t>;
namespace world = fixtures::world;
namespace fs = std::filesystem;

// What the user types: the world's test account, both with blanks around them, and once a
// wrong password.
const std::string ACCOUNT_TYPED = "  " + std::string(world::ACCOUNT) + " ";
const std::string PASSWORD_TYPED = "  " + std::string(world::PASSWORD) + " ";
const std::string WRONG_PASSWORD = "tester12";

// The game client's one argument: nothing else listens in the test's network, so the relay
// takes the first port of its search.
const std::string LAUNCH =
    "-wegame=1,1,127.0.0.1,18071,1,1,127.0.0.1,18071,本机 /ip:1,1,127.0.0.1 /port:18071 "
    "/ticket:world /AreaName:本机";

// The role the game server lets into the game world first: 青云, a Taoist of level 35, whose
// settings file the test writes before the game starts.
const world::Role& ROLE = world::ROLES.front();
const char* const ROLE_SETTINGS = R"({"pickBlue":true,"autoDog":true,"cureRatio":50})";
// The settings packet of that file (pickBlue is bit 1 of the general options, autoDog bit 1 of
// the Taoist's), and the one after the click that turns pickRed (bit 0) on.
constexpr std::int32_t LOADED_GENERAL = 2;
constexpr std::int32_t CHANGED_GENERAL = 3;
constexpr std::int32_t TAOIST_OPTIONS = 2;
const char* const CURE_RATIO = "50";

// A wait for what a person at the screen would see at once.
constexpr auto SOON = 10s;
// A wait for what crosses processes and sockets.
constexpr auto REPLY = 20s;

std::string title(const world::Role& role) {
    return std::string(role.name) + "(" + std::to_string(role.level) + "级)";
}

std::string md5(const std::string& text) {
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

Bytes readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string quoted(const QStringList& arguments) {
    return arguments.join(QStringLiteral("' '")).prepend('\'').append('\'').toStdString();
}

// xdotool with `arguments`, its output without the line end; a failure fails the test. A
// `search` that finds nothing ends with status 1, which is no failure.
std::string xdotool(const QStringList& arguments, bool search = false) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "xdotool " << quoted(arguments) << " did not finish";
        return {};
    }
    if (process.exitCode() != 0 && !(search && process.exitCode() == 1)) {
        ADD_FAILURE() << "xdotool " << quoted(arguments)
                      << " failed: " << process.readAllStandardError().toStdString();
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed().toStdString();
}

// How many pixels of `area` two images differ in by more than a little in any channel, alpha
// included: text drawn by two processes may differ by a step or two at its antialiased edges.
int differingPixels(const QImage& a, const QImage& b, const QRect& area) {
    if (a.size() != b.size()) {
        return area.width() * area.height();
    }
    int differing = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int channel =
                std::max({std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)),
                          std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            differing += channel > 24 ? 1 : 0;
        }
    }
    return differing;
}

// Pixels a shot may differ in from its view and still show it: the blinking caret of the text
// field with the focus, which the views drawn here never have.
constexpr int CARET_PIXELS = 40;

// A view as the program shows it, drawn in this process from the program's layouts and style
// sheet, never shown on the display: what the window should show, and where its controls are.
class View {
public:
    explicit View(const QString& layout, const std::function<void(ViewController&)>& prepare = {}) {
        PrimaryWindow window;
        window.setWindowFlag(Qt::FramelessWindowHint);
        window.setAttribute(Qt::WA_TranslucentBackground);
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.switchView(layout, prepare);
        window.show();
        // The flow panes lay their buttons out when the layout's request comes round.
        QApplication::processEvents();
        image_ = window.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (const QWidget* widget : window.findChildren<QWidget*>()) {
            const QRect place(widget->mapTo(&window, QPoint(0, 0)), widget->size());
            if (!widget->objectName().isEmpty()) {
                places_[widget->objectName()] = place;
            } else if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
                places_[button->text()] = place;
            }
        }
    }

    const QImage& image() const { return image_; }
    QRect whole() const { return image_.rect(); }
    // Where the control of that name, or the unnamed button of that caption, lies in the
    // window; an empty place when there is none.
    QRect place(const QString& name) const {
        const auto found = places_.find(name);
        if (found == places_.end()) {
            ADD_FAILURE() << "the view has no " << name.toStdString();
            return {};
        }
        return found->second;
    }
    QPoint centre(const QString& name) const { return place(name).center(); }

private:
    QImage image_;
    std::map<QString, QRect> places_;
};

// The views the road shows, drawn before the program starts.
struct Views {
    View login{QStringLiteral("login-view")};
    View refused{
        QStringLiteral("login-view"), [](ViewController& controller) {
            dynamic_cast<LoginController&>(controller)
                .doLoginFailed(QString::fromUtf8(world::REFUSED.data(), world::REFUSED.size()));
        }};
    View prefilled{QStringLiteral("login-view"), [](ViewController& controller) {
                       auto& login = dynamic_cast<LoginController&>(controller);
                       login.usernameField->setText(
                           QString::fromUtf8(world::ACCOUNT.data(), world::ACCOUNT.size()));
                       login.passwordField->setText(QString::fromStdString(PASSWORD_TYPED));
                   }};
    View servers{QStringLiteral("servers-view"), [](ViewController& controller) {
                     dynamic_cast<ServersController&>(controller)
                         .addServers({QStringLiteral("127.0.0.1,7000/本机")},
                                     QStringLiteral("world"));
                 }};
    // The role in the game world with its settings file loaded, then with pickRed turned on.
    View assistant{QStringLiteral("game-view"),
                   [](ViewController& controller) { enterWorld(controller, false); }};
    View changed{QStringLiteral("game-view"),
                 [](ViewController& controller) { enterWorld(controller, true); }};

    static void enterWorld(ViewController& controller, bool pickRed) {
        auto& game = dynamic_cast<GameController&>(controller);
        game::RoleData role;
        role.setId(ROLE.id);
        role.setName(std::string(ROLE.name));
        role.setRoleClass(game::RoleClass::Taoist);
        role.setLevel(ROLE.level);
        game.playingRoleData = role;
        game.setRoleClass();
        // From the role's file in HOME, which is the program's home; with no assistant nothing
        // is sent.
        game.loadConfig();
        game.titleLabel->setText(QString::fromStdString(title(ROLE)));
        if (pickRed) {
            GameController::setCheckLabel({{"pickRed", true}}, "pickRed", game.pickRed);
        }
    }
};

// kelto-starter started from the game folder, the working directory, and its one window.
class Launcher {
public:
    explicit Launcher(const X11Probe& x11) : x11_(x11), program_({KELTO_STARTER}) {}
    ~Launcher() {
        if (testing::Test::HasFailure()) {
            std::cerr << "The program printed:\n";
            for (const auto& line : program_.lines()) {
                std::cerr << "  " << line << "\n";
            }
        }
    }

    StartedProgram& program() { return program_; }

    // The program's window that shows, or an empty text when none shows.
    std::string visibleWindow() {
        return QString::fromStdString(
                   xdotool({"search", "--onlyvisible", "--pid", QString::number(program_.pid()),
                            "--name", "^kelto-starter$"},
                           true))
            .section('\n', 0, 0)
            .toStdString();
    }
    testing::AssertionResult awaitWindow() {
        auto shown = fixtures::eventually(
            [&] { return !(window_ = visibleWindow()).empty() || !program_.running(); }, SOON,
            "the program's window");
        if (shown && window_.empty()) {
            return testing::AssertionFailure() << "the program ended without a window";
        }
        return shown;
    }
    testing::AssertionResult awaitNoWindow() {
        return fixtures::eventually([&] { return visibleWindow().empty(); }, SOON,
                                    "the window to go");
    }

    QImage shot() const { return x11_.image(std::stoul(window_)); }

    // Waits until the window shows what `view` shows in `area`, but for a caret, and keeps
    // the last shot as the artefact `name`, beside the view as `name`-expected.
    testing::AssertionResult awaitShows(const char* name, const View& view, const QRect& area) {
        // Off the window, which is centred on the screen, so that no control shows its look
        // under the pointer.
        xdotool({"mousemove", "0", "0"});
        QImage now;
        int differing = 0;
        auto shown = fixtures::eventually(
            [&] {
                now = shot();
                differing = differingPixels(now, view.image(), area);
                return differing <= CARET_PIXELS;
            },
            SOON, std::string("the window to show ") + name);
        now.save(QStringLiteral(KELTO_ARTEFACTS "/%1.png").arg(QLatin1String(name)));
        view.image().save(
            QStringLiteral(KELTO_ARTEFACTS "/%1-expected.png").arg(QLatin1String(name)));
        if (!shown) {
            return shown << "; " << differing << " pixels of the " << area.width() << "x"
                         << area.height() << " area still differ (artefacts/" << name << ".png)";
        }
        return shown;
    }

    void click(QPoint at) {
        xdotool({"mousemove", "--window", QString::fromStdString(window_), QString::number(at.x()),
                 QString::number(at.y()), "click", "1"});
    }
    // Clicks into the field at `at`, empties it and types `text` there.
    void type(QPoint at, const std::string& text) {
        click(at);
        xdotool({"key", "--delay", "30", "ctrl+a", "BackSpace"});
        xdotool({"type", "--delay", "30", QString::fromStdString(text)});
    }

private:
    const X11Probe& x11_;
    StartedProgram program_;
    std::string window_;
};

// The login as it must come over the wire: the keys in their order, the account trimmed, the
// password as typed (`onTheWire` as the form encodes it), signed with the configured signing
// text over both, and this machine's identifiers.
void expectLogin(const AccountRequest& request, const std::string& password,
                 const std::string& onTheWire) {
    EXPECT_EQ(request.requestLine(), "POST /login.do HTTP/1.1");
    EXPECT_EQ(request.header("Host"), std::vector<std::string>{"127.0.0.1:7777"});
    EXPECT_EQ(request.header("Content-Type"),
              std::vector<std::string>{"application/x-www-form-urlencoded"});
    const std::string signingText(SIGNING_TEXT);
    const std::string sign =
        md5(signingText + std::string(world::ACCOUNT) + password + "V3.0.0" + signingText);
    const MachineIdentifiers machine = MachineIdentifiers::ofThisMachine();
    EXPECT_EQ(request.body, "name=" + std::string(world::ACCOUNT) + "&pass=" + onTheWire +
                                "&version=V3.0.0&client=1.0.3.94&sign=" + sign + "&" +
                                ofFormData(FormData()
                                               .put("mac", machine.mac)
                                               .put("cpu", machine.cpu)
                                               .put("disk", machine.disk)));
}

// The wire bytes of the settings packet of a Taoist with these options.
Bytes settingsPacket(std::int32_t general) {
    protocol::packet4client::外置扩展::激活扩展设置 packet;
    packet.通用配置 = general;
    packet.职业配置 = TAOIST_OPTIONS;
    packet.额外数据 = std::string(CURE_RATIO);
    return packet.pack(ByteBufferStreamFactory::INSTANCE);
}

std::string printedSettings(std::int32_t general) {
    return "received 激活扩展设置 通用配置=" + std::to_string(general) +
           " 职业配置=" + std::to_string(TAOIST_OPTIONS) + " 额外数据=\"" + CURE_RATIO + "\"";
}

class Road : public testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs an X display: run under xvfb-run";
        }
        if (::geteuid() != 0) {
            GTEST_SKIP() << "the login window needs administrator rights: run the test as root";
        }
        ASSERT_TRUE(QDir().mkpath(QStringLiteral(KELTO_ARTEFACTS)));
        x11_ = std::make_unique<X11Probe>();
        // The program and this test see one home, one keyring and one wmic: the test reads
        // the remembered login as the program would, and knows the identifiers it sends.
        fs::create_directories(home() / ".kelto");
        fs::create_directories(runtime());
        fs::permissions(runtime(), fs::perms::owner_all, fs::perm_options::replace);
        fs::create_directories(transcript());
        ::setenv("HOME", home().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime().c_str(), 1);
        ::setenv("SECRET_BACKEND", "file", 1);
        ::setenv("SECRET_FILE_TEST_PATH", (runtime() / "default.keyring").c_str(), 1);
        ::setenv("SECRET_FILE_TEST_PASSWORD", "keyring test password", 1);
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        const char* path = std::getenv("PATH");
        ::setenv("PATH",
                 (std::string(KELTO_WMIC_FOLDER) + (path ? std::string(":") + path : "")).c_str(),
                 1);

        fs::create_directories(fs::path(GameProxy::GAME_CLIENT).parent_path());
        fs::copy_file(KELTO_FAKE_GAME_CLIENT, GameProxy::GAME_CLIENT);
        std::ofstream(roleFile()) << ROLE_SETTINGS;

        views_ = std::make_unique<Views>();
        accounts_ = std::make_unique<FakeAccountServer>(7777);
        accounts_->respond(
            [](const AccountRequest& request) { return world::answer(request, world::GAME_PORT); });
        game_.emplace(std::vector<std::string>{KELTO_FAKE_GAME_SERVER, "--transcript",
                                               transcript().string()});
        ASSERT_TRUE(game_->awaitLineStarting("listening on 127.0.0.1:7000", REPLY))
            << "waited for the game server to listen";
    }

    void TearDown() override {
        if (HasFailure() && game_) {
            std::cerr << "The game server printed:\n";
            for (const auto& line : game_->lines()) {
                std::cerr << "  " << line << "\n";
            }
        }
        // A client the program left behind goes with the test.
        if (client_pid_ != 0 && !fixtures::processGone(client_pid_)) {
            ::kill(static_cast<pid_t>(client_pid_), SIGKILL);
        }
    }

    fs::path home() const { return scratch_.path() / "home"; }
    fs::path runtime() const { return scratch_.path() / "run"; }
    fs::path transcript() const { return scratch_.path() / "transcript"; }
    // The settings file of the role that enters the game world.
    fs::path roleFile() const {
        return home() / ".kelto" /
               ("cache-" + std::to_string(ROLE.id) + "-" + md5(std::string(ROLE.name)));
    }

    // A wrong password, then the right one, both under the account with blanks around it.
    void logIn(Launcher& launcher) {
        const Views& v = *views_;
        ASSERT_TRUE(launcher.awaitShows("login", v.login, v.login.whole()));

        launcher.type(v.login.centre("usernameField"), ACCOUNT_TYPED);
        launcher.type(v.login.centre("passwordField"), WRONG_PASSWORD);
        launcher.click(v.login.centre("btnLogin"));
        ASSERT_TRUE(accounts_->awaitRequests(1, REPLY)) << "waited for the first login";
        // The label is sized to its text; around it, where another text would show too.
        const QRect message = v.refused.place("messageLabel").adjusted(-4, -4, 60, 4);
        ASSERT_TRUE(launcher.awaitShows("login-refused", v.refused, message));
        {
            SCOPED_TRACE("the refused login");
            expectLogin(accounts_->requests()[0], WRONG_PASSWORD, WRONG_PASSWORD);
        }

        launcher.type(v.login.centre("passwordField"), PASSWORD_TYPED);
        launcher.click(v.login.centre("btnLogin"));
        ASSERT_TRUE(accounts_->awaitRequests(2, REPLY)) << "waited for the second login";
        SCOPED_TRACE("the login that succeeds");
        expectLogin(accounts_->requests()[1], PASSWORD_TYPED, "++tester123+");
    }

    // The remembered login: the account, a line feed and the Base64 of the protected password,
    // which this user's keyring turns back into the password as typed.
    void expectRememberedLogin() {
        const fs::path file = home() / ".kelto" / "cache";
        const Bytes bytes = readAll(file);
        const std::string text(bytes.begin(), bytes.end());
        const std::string account = std::string(world::ACCOUNT) + "\n";
        ASSERT_TRUE(text.starts_with(account)) << text;
        EXPECT_EQ(text.find(world::PASSWORD), std::string::npos) << "the password in clear";
        EXPECT_EQ(text.find(QByteArray::fromStdString(PASSWORD_TYPED).toBase64().toStdString()),
                  std::string::npos)
            << "the password in Base64";
        const auto decoded =
            QByteArray::fromBase64Encoding(QByteArray::fromStdString(text.substr(account.size())),
                                           QByteArray::AbortOnBase64DecodingErrors);
        ASSERT_TRUE(decoded) << "not Base64 after the line feed: " << text;
        const QByteArray& blob = *decoded;
        ASSERT_TRUE(blob.startsWith("KDPB")) << "not a protected blob";
        const Bytes password = platform::unprotectData(
            std::span(reinterpret_cast<const std::uint8_t*>(blob.constData()),
                      static_cast<std::size_t>(blob.size())));
        EXPECT_EQ(std::string(password.begin(), password.end()), PASSWORD_TYPED);
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
    }

    // What the game client has in its window's id, once it has opened it.
    std::string clientWindow() {
        std::string window;
        EXPECT_TRUE(fixtures::eventually(
            [&] {
                std::ifstream("client-window") >> window;
                return !window.empty();
            },
            REPLY, "the game client's window"));
        return window;
    }

    // The server packets up to this moment, which the client must have had by its end.
    std::size_t serverSentSoFar() const { return readAll(transcript() / "server-sent").size(); }

    // Every byte went both ways unchanged: the client had a beginning of what the server sent
    // (the end may have been on its way when the client closed), at least what the server had
    // sent when the settings were changed; the server had what the client sent, with the
    // launcher's settings packets among its packets.
    void expectBytesUnchanged(std::size_t serverSentBeforeTheEnd) {
        const Bytes serverSent = readAll(transcript() / "server-sent");
        const Bytes clientReceived = readAll("client-received");
        ASSERT_GE(clientReceived.size(), serverSentBeforeTheEnd);
        ASSERT_LE(clientReceived.size(), serverSent.size());
        EXPECT_TRUE(std::equal(clientReceived.begin(), clientReceived.end(), serverSent.begin()))
            << "the client received other bytes than the server sent";

        world::PacketFramer framer(true);
        framer.feed(readAll(transcript() / "server-received"));
        Bytes fromTheClient;
        std::vector<Bytes> injected;
        while (auto frame = framer.next()) {
            Bytes& to = frame->type == &protocol::packet4client::外置扩展::激活扩展设置::keltoType
                            ? injected.emplace_back()
                            : fromTheClient;
            to.insert(to.end(), frame->bytes.begin(), frame->bytes.end());
        }
        EXPECT_TRUE(fromTheClient == readAll("client-sent"))
            << "the server received other bytes than the client sent";
        EXPECT_EQ(injected, (std::vector<Bytes>{settingsPacket(LOADED_GENERAL),
                                                settingsPacket(CHANGED_GENERAL)}));
    }

    // First, so that it goes last: the programs end before their folder goes.
    fixtures::ScratchDirectory scratch_;
    std::unique_ptr<X11Probe> x11_;
    std::unique_ptr<Views> views_;
    std::unique_ptr<FakeAccountServer> accounts_;
    std::optional<StartedProgram> game_;
    std::int64_t client_pid_ = 0;
};

TEST_F(Road, GoesFromTheLoginToTheGameClientsEndAndTheNextStartRemembersTheLogin) {
    const Views& v = *views_;
    std::size_t serverSentBeforeTheEnd = 0;
    {
        Launcher launcher(*x11_);
        ASSERT_TRUE(launcher.awaitWindow());
        ASSERT_NO_FATAL_FAILURE(logIn(launcher));

        ASSERT_TRUE(launcher.awaitShows("servers", v.servers, v.servers.place("serversListPane")));
        ASSERT_NO_FATAL_FAILURE(expectRememberedLogin());

        // The server: the window goes, the game client starts, and the program runs on past
        // the watchdog's first check.
        launcher.click(v.servers.centre(QStringLiteral("本机")));
        const auto clicked = std::chrono::steady_clock::now();
        ASSERT_TRUE(launcher.awaitNoWindow());
        fixtures::Recorded client;
        ASSERT_TRUE(fixtures::eventually(
            [&] {
                try {
                    client = fixtures::readRecord("client-arguments");
                    return true;
                } catch (const std::exception&) {
                    return false;
                }
            },
            REPLY, "the game client's start"));
        client_pid_ = client.pid;
        EXPECT_EQ(client.arguments, std::vector<std::string>{LAUNCH});
        ASSERT_TRUE(game_->awaitLineStarting("connection from 127.0.0.1:", REPLY))
            << "waited for the relay to connect to the game server";
        ASSERT_TRUE(game_->awaitLine(
            R"(received 客户账号登录 登录门票="world" 物理地址="02-00-00-00-00-01")", REPLY))
            << "waited for the client's login through the relay";
        const std::string window = clientWindow();
        ASSERT_FALSE(window.empty());
        x11_->image(std::stoul(window)).save(QStringLiteral(KELTO_ARTEFACTS "/game-client.png"));
        std::this_thread::sleep_until(clicked + GameController::FIRST_CHECK + 1s);
        ASSERT_TRUE(launcher.program().running()) << "the program ended while the game ran";

        // The role enters the game world with its settings file: they reach the game server.
        ASSERT_TRUE(game_->awaitLine(printedSettings(LOADED_GENERAL), REPLY))
            << "waited for the settings of the role's file";
        xdotool({"windowfocus", "--sync", QString::fromStdString(window)});
        xdotool({"key", "Home"});
        ASSERT_TRUE(launcher.awaitWindow()) << "Home with the game client focused";
        ASSERT_TRUE(launcher.awaitShows("assistant", v.assistant, v.assistant.whole()));

        // An option clicked and Home again: the window goes, and the changed settings are in
        // the role's file and reach the game server.
        launcher.click(v.assistant.centre("pickRed"));
        ASSERT_TRUE(launcher.awaitShows("assistant-changed", v.changed, v.changed.whole()));
        xdotool({"key", "Home"});
        ASSERT_TRUE(launcher.awaitNoWindow()) << "Home again";
        ASSERT_TRUE(game_->awaitLine(printedSettings(CHANGED_GENERAL), REPLY))
            << "waited for the changed settings";
        serverSentBeforeTheEnd = serverSentSoFar();
        std::ifstream saved(roleFile());
        EXPECT_EQ(nlohmann::json::parse(saved, nullptr, false), nlohmann::json::parse(R"({
            "pickRed": true, "pickBlue": true, "pickSun": false, "pickEquip": false,
            "decompose1": false, "decompose2": false, "collateBaggage": false,
            "autoGuard": false, "followCaptain": false, "autoFightBack": false,
            "autoSkeleton": false, "autoDog": true, "autoMoon": false, "autoHolyShield": false,
            "autoGhostShield": false, "idleUse": false, "wujizhenqi": false,
            "yinyangdaodun": false, "autoRedPoison": false, "autoGreenPoison": false,
            "notPoison": false, "cureSelf": false, "curePet": false, "autoHide": false,
            "cureRatio": 50})"));

        // Closing the game client's window ends the game, and the program with it.
        xdotool({"windowclose", QString::fromStdString(window)});
        const auto closed = std::chrono::steady_clock::now();
        const auto end = launcher.program().awaitEnd(REPLY);
        ASSERT_TRUE(end) << "waited for the program to end with the game client";
        EXPECT_EQ(end->status, 0);
        // The watchdog looks every second.
        EXPECT_LE(end->at - closed, 3s);
        ASSERT_TRUE(game_->awaitEnd(REPLY)) << "waited for the game server to end with the game";
        ASSERT_TRUE(fixtures::eventually([&] { return fixtures::processGone(client.pid); }, REPLY,
                                         "the game client's end"));
    }
    ASSERT_NO_FATAL_FAILURE(expectBytesUnchanged(serverSentBeforeTheEnd));

    // The next start shows the remembered login, which logs in as it was typed; the file that
    // holds that login already stays as it is.
    const Bytes remembered = readAll(home() / ".kelto" / "cache");
    Launcher again(*x11_);
    ASSERT_TRUE(again.awaitWindow());
    const QRect fields =
        v.prefilled.place("usernameField").united(v.prefilled.place("passwordField"));
    ASSERT_TRUE(again.awaitShows("login-remembered", v.prefilled, fields));
    again.click(v.prefilled.centre("btnLogin"));
    ASSERT_TRUE(accounts_->awaitRequests(3, REPLY)) << "waited for the remembered login";
    {
        SCOPED_TRACE("the remembered login");
        expectLogin(accounts_->requests()[2], PASSWORD_TYPED, "++tester123+");
    }
    ASSERT_TRUE(again.awaitShows("servers-again", v.servers, v.servers.place("serversListPane")));
    EXPECT_TRUE(readAll(home() / ".kelto" / "cache") == remembered)
        << "the remembered login was written again";
    again.click(v.servers.centre("btnClose"));
    const auto end = again.program().awaitEnd(REPLY);
    ASSERT_TRUE(end) << "waited for the server list's close button to end the program";
    EXPECT_EQ(end->status, 0);
}

// Refusals longer than the places the layouts give their messages: in the login window one that
// runs along the footer below the fields and one that wraps above them, in the registration
// window one that wraps below the QQ field. Each shows whole inside the window, as the
// program's own view draws it.
TEST_F(Road, LongRefusalsShowWholeInsideTheLoginAndTheRegistrationWindow) {
    const QString alongTheFooter =
        QStringLiteral("您的账号因多次输入错误密码已被临时锁定，请在半小时后重试或联系客服");
    const QString aboveTheFields =
        QStringList(8, QStringLiteral("服务器维护中，预计今晚二十二点恢复登录，请耐心等待。"))
            .join(QString()) +
        QStringLiteral(" Maintenance until 22:00.");
    const QString belowTheQQField =
        QStringList(5, QStringLiteral("该账号已被注册，请换一个账号名或者找回密码后再试。"))
            .join(QString());
    accounts_->respond([=](const AccountRequest& request) {
        const QString message =
            request.requestLine().starts_with("POST /register.do") ? belowTheQQField
            : request.body.find("pass=first") != std::string::npos ? alongTheFooter
                                                                   : aboveTheFields;
        return fixtures::AccountReply::json(
            nlohmann::json{{"retcode", 1}, {"message", message.toStdString()}}.dump());
    });
    const auto refused = [](const QString& layout, const QString& message) {
        return View(layout, [&](ViewController& controller) {
            if (auto* login = qobject_cast<LoginController*>(&controller)) {
                login->doLoginFailed(message);
            } else {
                dynamic_cast<RegisterController&>(controller).doFailed(message);
            }
        });
    };
    // Around the label, where a text that ran over would show too.
    const auto around = [](const View& view) {
        return view.place("messageLabel").adjusted(-8, -8, 8, 8).intersected(view.whole());
    };

    Launcher launcher(*x11_);
    ASSERT_TRUE(launcher.awaitWindow());
    const View& login = views_->login;
    ASSERT_TRUE(launcher.awaitShows("login", login, login.whole()));
    launcher.type(login.centre("usernameField"), std::string(world::ACCOUNT));
    int sent = 0;
    for (const auto& [password, message, name] :
         {std::tuple{"first", alongTheFooter, "login-refused-along-the-footer"},
          std::tuple{"second", aboveTheFields, "login-refused-above-the-fields"}}) {
        launcher.type(login.centre("passwordField"), password);
        launcher.click(login.centre("btnLogin"));
        ASSERT_TRUE(accounts_->awaitRequests(++sent, REPLY)) << "waited for the login";
        const View shown = refused(QStringLiteral("login-view"), message);
        ASSERT_TRUE(launcher.awaitShows(name, shown, around(shown)));
    }

    launcher.click(login.centre("btnRegiter"));
    const View registration(QStringLiteral("register-view"));
    ASSERT_TRUE(launcher.awaitShows("register", registration, registration.whole()));
    launcher.type(registration.centre("usernameField"), "newcomer");
    launcher.type(registration.centre("passwordField"), "secret");
    launcher.type(registration.centre("bindingField"), "12345");
    launcher.click(registration.centre("btnOK"));
    ASSERT_TRUE(accounts_->awaitRequests(++sent, REPLY)) << "waited for the registration";
    const View shown = refused(QStringLiteral("register-view"), belowTheQQField);
    ASSERT_TRUE(launcher.awaitShows("register-refused-below-the-qq-field", shown, around(shown)));

    launcher.click(registration.centre("btnClose"));
    const auto end = launcher.program().awaitEnd(REPLY);
    ASSERT_TRUE(end) << "waited for the close button to end the program";
    EXPECT_EQ(end->status, 0);
}

}  // namespace
}  // namespace com::kelto::starter

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Before any thread: the login views drawn here make HTTP clients.
    com::kelto::starter::HttpClient::globalInit();
    // The views are drawn as the program draws them on the display; without one the test
    // skips, and Qt gets a platform that needs none.
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // As the program does, for the server buttons' captions.
    QFont::insertSubstitution(QStringLiteral("YouYuan"), QStringLiteral("WenQuanYi Micro Hei"));
    if (!com::kelto::starter::sample::applyProgramStyle()) {
        std::fputs("no style sheet among the resources\n", stderr);
        return 1;
    }
    return RUN_ALL_TESTS();
}
