// The game controller driven for real on the X display of the test run: the harness program
// (GameHarness.cpp) starts the game as the server list window will, against the fake game
// server of the test, with the fake game client at the game client's path. Keys come from
// xdotool, clicks from the pointer; what the window does the harness prints, what reaches the
// game server the fake server keeps, and how the program ends the test sees from its status.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QString>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Arguments.h"
#include "ClientWindow.h"
#include "FakeGameServer.h"
#include "StartedProgram.h"
#include "TestSupport.h"
#include "protocol/packet4client/Packets.h"
#include "protocol/packet4server/Packets.h"
#include "starter/codec/ByteBufferStreamFactory.h"
#include "starter/relay/GameProxy.h"
#include "tests/support/NamedRows.h"
#include "tests/support/ServerStream.h"

namespace com::kelto::starter {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using fixtures::FakeGameServer;
using ::kelto::test::PrintTo;
using sample::ByteArray;

constexpr std::int8_t WARRIOR = 0;
constexpr const char* NO_ROLE = "未知角色(0级)";

// The harness program, its output read line by line as it comes.
class Harness : public fixtures::StartedProgram {
public:
    Harness(std::uint16_t port, const std::string& ticket, const std::filesystem::path& home)
        : StartedProgram({KELTO_GAME_HARNESS, std::to_string(port), ticket},
                         {"HOME=" + home.string()}) {}

    // The window's reports (shown, hidden), in order.
    std::vector<std::string> windowStates() const {
        std::vector<std::string> states;
        for (const auto& text : lines()) {
            if (text.starts_with("shown ") || text.starts_with("hidden ")) {
                states.push_back(text);
            }
        }
        return states;
    }
};

// The wire bytes of the settings packets of a role without class options, one per entry of
// `general`, as the game server receives them.
ByteArray settingsPackets(std::initializer_list<std::int32_t> general) {
    ByteArray bytes;
    for (const std::int32_t options : general) {
        protocol::packet4client::外置扩展::激活扩展设置 packet;
        packet.通用配置 = options;
        packet.职业配置 = 0;
        packet.额外数据 = std::string();
        const ByteArray packed = packet.pack(ByteBufferStreamFactory::INSTANCE.get());
        bytes.insert(bytes.end(), packed.begin(), packed.end());
    }
    return bytes;
}

std::string title(const std::string& name, int level) {
    return name + "(" + std::to_string(level) + "级)";
}

std::string md5(const std::string& text) {
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

void xdotool(const std::string& arguments) {
    const std::string command = "xdotool " + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Long enough for a key press to reach the window if it were going to.
constexpr auto SETTLE = 1500ms;

class GameControllerTest : public testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') {
            GTEST_SKIP() << "needs an X display: run under xvfb-run";
        }
        std::filesystem::create_directories(home() / ".kelto");
    }

    void TearDown() override {
        if (HasFailure() && harness) {
            std::cerr << "The harness printed:\n";
            for (const auto& line : harness->lines()) {
                std::cerr << "  " << line << "\n";
            }
        }
        // A client that outlives the program (linger, wait) goes with the test; an ended one's
        // id may be another process's by now.
        if (const auto client = clientPid()) {
            std::error_code gone;
            const auto program =
                std::filesystem::read_symlink("/proc/" + std::to_string(*client) + "/exe", gone);
            if (!gone && program == std::filesystem::absolute(GameProxy::GAME_CLIENT)) {
                ::kill(static_cast<pid_t>(*client), SIGKILL);
            }
        }
        harness.reset();
    }

    std::filesystem::path home() const { return scratch.path() / "home"; }

    void installGameClient() {
        const std::filesystem::path at = GameProxy::GAME_CLIENT;
        std::filesystem::create_directories(at.parent_path());
        std::filesystem::copy_file(client_, at);
    }

    // Starts the game; true once its start has returned.
    testing::AssertionResult start(const std::string& ticket) {
        harness.emplace(server.port(), ticket, home());
        const auto started = harness->awaitLine("started", 20s);
        if (!started) {
            return testing::AssertionFailure() << "the game did not start";
        }
        startedAt = started->at;
        return testing::AssertionSuccess();
    }

    std::optional<std::int64_t> clientPid() const {
        try {
            return fixtures::readRecord(scratch.path() / "client-arguments").pid;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    std::int64_t awaitClientPid() {
        std::optional<std::int64_t> pid;
        EXPECT_TRUE(fixtures::eventually([&] { return (pid = clientPid()).has_value(); }, 20s,
                                         "the game client's start"));
        return pid.value_or(0);
    }
    std::string awaitClientWindow() {
        std::string window;
        EXPECT_TRUE(fixtures::eventually(
            [&] {
                std::ifstream(scratch.path() / "client-window") >> window;
                return !window.empty();
            },
            20s, "the game client's window"));
        return window;
    }
    // The game, its client connected through the relay and its client's window focused;
    // `window` gets the launcher's window.
    testing::AssertionResult startWithTheClientFocused(std::string& window) {
        installGameClient();
        if (auto started = start("window+linger"); !started) {
            return started;
        }
        const auto line = harness->awaitLineStarting("window ", 20s);
        if (!line) {
            return testing::AssertionFailure() << "the launcher told no window";
        }
        window = line->text.substr(7);
        if (!server.awaitConnection(20s)) {
            return testing::AssertionFailure() << "waited 20 s for the relay's connection";
        }
        const std::string command = "xdotool windowfocus --sync " + awaitClientWindow();
        if (std::system(command.c_str()) != 0) {
            return testing::AssertionFailure() << command << " failed";
        }
        return testing::AssertionSuccess();
    }

    testing::AssertionResult awaitState(const std::string& state) {
        if (!harness->awaitLine(state, 20s)) {
            return testing::AssertionFailure() << "waited 20 s for the window to be " << state;
        }
        return testing::AssertionSuccess();
    }

    // The role enters the game world, from the role list to its role data; the window's title
    // then names it.
    testing::AssertionResult enterWorld(std::int32_t id, const std::string& name, int level) {
        const ByteArray record =
            sample::roleRecord(id, name, WARRIOR, static_cast<std::int8_t>(level));
        server.send(sample::roleListPacket({record}));
        server.send(sample::roleDataPacket(id));
        return awaitState("hidden " + title(name, level));
    }

    std::filesystem::path settingsFile(std::int32_t id, const std::string& name) const {
        return home() / ".kelto" / ("cache-" + std::to_string(id) + "-" + md5(name));
    }

    // What the game server received, once `expected` is as long as it.
    ByteArray awaitReceived(const ByteArray& expected) {
        EXPECT_TRUE(server.awaitReceived(expected.size(), 20s))
            << "waited for " << expected.size() << " bytes at the server";
        return server.received();
    }

    fixtures::ScratchDirectory scratch;
    FakeGameServer server;
    std::mt19937 random{5};
    std::optional<Harness> harness;
    Clock::time_point startedAt;

private:
    // Made absolute before the working directory changes.
    std::filesystem::path client_ = fixtures::fixtureProgram(KELTO_FAKE_GAME_CLIENT);
};

// How the game ends, and when.
enum class Ending { ClientMissing, ClientEnds, ServerCloses };

struct EndingCase {
    const char* name;
    Ending ending;
    const char* ticket;
    // The relay's stop line: which thread stopped it.
    const char* stopLine;
};

class GameEnding : public GameControllerTest, public testing::WithParamInterface<EndingCase> {};

TEST_P(GameEnding, EndsTheProgramWithStatus0AtTheWatchdogsNextCheck) {
    const EndingCase& c = GetParam();
    if (c.ending != Ending::ClientMissing) {
        installGameClient();
    }
    ASSERT_TRUE(start(c.ticket));
    Clock::time_point cause = startedAt;
    if (c.ending != Ending::ClientMissing) {
        const std::int64_t client = awaitClientPid();
        if (c.ending == Ending::ServerCloses) {
            ASSERT_TRUE(server.awaitConnection(20s)) << "waited for the relay's connection";
        }
        // Past the first check, while all is well, the program runs on.
        std::this_thread::sleep_until(startedAt + 4s);
        ASSERT_TRUE(harness->running()) << "the program ended while the game ran";
        cause = Clock::now();
        if (c.ending == Ending::ClientEnds) {
            ::kill(static_cast<pid_t>(client), SIGKILL);
        } else {
            server.close();
        }
    }
    const auto end = harness->awaitEnd(20s);
    ASSERT_TRUE(end) << "waited 20 s for the program to end";

    EXPECT_EQ(end->status, 0);
    if (c.ending == Ending::ClientMissing) {
        // The first check comes 3 s after the start.
        EXPECT_GE(end->at - startedAt, 2500ms);
        EXPECT_LE(end->at - startedAt, 10s);
    } else {
        // The next check comes at most 1 s later.
        EXPECT_LE(end->at - cause, 3s);
    }
    const auto lines = harness->lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), c.stopLine), 1) << c.stopLine;
    if (c.ending == Ending::ServerCloses) {
        // It was the relay's end that ended the program: the client still runs.
        EXPECT_EQ(::kill(static_cast<pid_t>(*clientPid()), 0), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Game, GameEnding,
                         testing::Values(EndingCase{"client_missing", Ending::ClientMissing, "wait",
                                                    "GameProxy Shutdown(Watchdog-Thread)"},
                                         EndingCase{"client_ends", Ending::ClientEnds, "wait",
                                                    "GameProxy Shutdown(Watchdog-Thread)"},
                                         EndingCase{"server_closes", Ending::ServerCloses, "linger",
                                                    "GameProxy Shutdown(Server-Thread)"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameControllerTest, HomeShowsTheWindowOnlyWithARoleInTheWorldAndHidesItSendingTheChange) {
    std::string window;
    ASSERT_TRUE(startWithTheClientFocused(window));

    // Before any role is in the game world.
    xdotool("key Home");
    std::this_thread::sleep_for(SETTLE);
    EXPECT_EQ(harness->windowStates(), std::vector<std::string>{"hidden " + std::string(NO_ROLE)});

    ASSERT_TRUE(enterWorld(7, "甲士", 30));
    xdotool("key Home");
    ASSERT_TRUE(awaitState("shown " + title("甲士", 30)));
    // The first bag option, 拾取红药, turned on.
    xdotool("mousemove --window " + window + " 150 98 click 1");

    xdotool("key Home");
    ASSERT_TRUE(awaitState("hidden " + title("甲士", 30)));

    EXPECT_EQ(awaitReceived(settingsPackets({1})), settingsPackets({1}));
    std::ifstream saved(settingsFile(7, "甲士"));
    std::string content((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(content.find("\"pickRed\":true"), std::string::npos) << content;
    EXPECT_TRUE(harness->running());
}

TEST_F(GameControllerTest,
       HomeIsIgnoredWhileAnotherClientHasTheFocusAndWorksWhileTheLauncherHasIt) {
    std::string window;
    ASSERT_TRUE(startWithTheClientFocused(window));
    const std::string client = awaitClientWindow();
    ASSERT_TRUE(enterWorld(7, "甲士", 30));

    const auto other = fixtures::ClientWindow::open("another client");
    xdotool("windowfocus --sync " + std::to_string(other->id()));
    xdotool("key Home");
    std::this_thread::sleep_for(SETTLE);
    EXPECT_EQ(harness->windowStates().back(), "hidden " + title("甲士", 30));

    xdotool("windowfocus --sync " + client);
    xdotool("key Home");
    ASSERT_TRUE(awaitState("shown " + title("甲士", 30)));
    // The launcher's own window has the focus now.
    xdotool("windowfocus --sync " + window);
    const std::size_t before = harness->lineCount();
    xdotool("key Home");
    EXPECT_TRUE(harness->awaitLine("hidden " + title("甲士", 30), 20s, before))
        << "waited for Home to hide the window";
}

// How the user closes the assistant window.
struct CloseCase {
    const char* name;
    // Closes the launcher's window of that X id.
    std::function<void(const std::string& window)> close;
};

class WindowClose : public GameControllerTest, public testing::WithParamInterface<CloseCase> {};

// Closed by its own close button or by the window manager (its close button, Alt+F4), the
// window saves and sends a changed option, hides, and the program goes on; Home shows it again.
TEST_P(WindowClose, SavesAndSendsAChangeThenHidesAndTheProgramGoesOn) {
    std::string window;
    ASSERT_TRUE(startWithTheClientFocused(window));
    ASSERT_TRUE(enterWorld(7, "甲士", 30));
    xdotool("key Home");
    ASSERT_TRUE(awaitState("shown " + title("甲士", 30)));
    // The first bag option, 拾取红药, turned on.
    xdotool("mousemove --window " + window + " 150 98 click 1");

    std::size_t before = harness->lineCount();
    GetParam().close(window);
    ASSERT_TRUE(harness->awaitLine("hidden " + title("甲士", 30), 20s, before))
        << "waited for the close to hide the window";
    EXPECT_EQ(awaitReceived(settingsPackets({1})), settingsPackets({1}));
    std::ifstream saved(settingsFile(7, "甲士"));
    std::string content((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(content.find("\"pickRed\":true"), std::string::npos) << content;
    std::this_thread::sleep_for(SETTLE);
    EXPECT_TRUE(harness->running());

    // The click gave the launcher's window the focus, which went to the root with the window.
    xdotool("windowfocus --sync " + awaitClientWindow());
    before = harness->lineCount();
    xdotool("key Home");
    EXPECT_TRUE(harness->awaitLine("shown " + title("甲士", 30), 20s, before))
        << "waited for Home to show the window again";
}

INSTANTIATE_TEST_SUITE_P(
    Game, WindowClose,
    testing::Values(CloseCase{"its_close_button",
                              [](const std::string& window) {
                                  xdotool("mousemove --window " + window + " 832 33 click 1");
                              }},
                    CloseCase{"the_window_manager",
                              [](const std::string& window) {
                                  fixtures::askToClose(
                                      static_cast<std::uint32_t>(std::stoul(window)));
                              }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameControllerTest, ASecondRoleDataPacketReloadsAndResendsTheSettingsThenRetitles) {
    std::ofstream(settingsFile(7, "甲士")) << R"({"pickBlue":true})";
    installGameClient();
    ASSERT_TRUE(start("linger"));
    ASSERT_TRUE(server.awaitConnection(20s)) << "waited for the relay's connection";
    ASSERT_TRUE(enterWorld(7, "甲士", 30));
    EXPECT_EQ(awaitReceived(settingsPackets({2})), settingsPackets({2}));

    // The role, now of level 31, enters again with other settings in its file.
    std::ofstream(settingsFile(7, "甲士")) << R"({"pickSun":true})";
    server.send(sample::roleCreatedPacket(sample::roleRecord(7, "甲士", WARRIOR, 31)));
    server.send(sample::roleDataPacket(7));
    ASSERT_TRUE(awaitState("hidden " + title("甲士", 31)));
    EXPECT_EQ(awaitReceived(settingsPackets({2, 4})), settingsPackets({2, 4}));
}

TEST_F(GameControllerTest, EndsWithStatus0WhileTheServerStreamsAtFullSpeed) {
    installGameClient();
    // The client's process ends at once while its child keeps the connection: the stream goes
    // on until the watchdog ends the program.
    ASSERT_TRUE(start("handover"));
    ASSERT_TRUE(server.awaitConnection(20s)) << "waited for the relay's connection";
    server.send(sample::roleListPacket({sample::roleRecord(7, "甲士", WARRIOR, 30)}));
    // Packets the decoder frames and steps over, and one it hands to the window, per block.
    ByteArray block;
    while (block.size() < (1 << 20)) {
        const ByteArray ingots = sample::randomPacket(
            protocol::packet4server::商城功能::同步元宝数量::keltoType, random);
        block.insert(block.end(), ingots.begin(), ingots.end());
    }
    const ByteArray role = sample::roleDataPacket(7);
    block.insert(block.end(), role.begin(), role.end());
    // At most 100 MB/s, for at most 20 s, so that nothing piles up without bound.
    std::thread streaming([&] {
        for (int i = 0; i < 2000 && harness->running(); ++i) {
            server.send(block);
            std::this_thread::sleep_for(10ms);
        }
    });
    const auto end = harness->awaitEnd(20s);
    streaming.join();
    ASSERT_TRUE(end) << "waited 20 s for the program to end";

    EXPECT_EQ(end->status, 0);
    const auto lines = harness->lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "hidden " + title("甲士", 30)), lines.end())
        << "the stream's role never reached the window";
    // The watchdog stopped a relay still at work.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "GameProxy Shutdown(Watchdog-Thread)"), 1);
}

}  // namespace
}  // namespace com::kelto::starter
