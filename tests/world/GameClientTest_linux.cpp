// The local world's game client in its window on the X display of the test run (without a
// display the tests are skipped), connected straight to the world's game server: keys come
// from xdotool, the window's end from xdotool or from a close request as a window manager
// sends it, and what reaches the game server it prints.

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ClientWindow.h"
#include "StartedProgram.h"
#include "TestSupport.h"
#include "tests/support/NamedRows.h"

namespace com::kelto::fixtures {
namespace {

using namespace std::chrono_literals;
using ::kelto::test::PrintTo;

// The launcher's argument for the relay on 7000, with the world's ticket.
const std::string kArgument =
    "-wegame=1,1,127.0.0.1,7000,1,1,127.0.0.1,7000,本机 /ip:1,1,127.0.0.1 /port:7000 "
    "/ticket:world /AreaName:本机";

// A connection of the test's own to the X display.
class Display {
public:
    Display() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~Display() { xcb_disconnect(connection_); }

    xcb_atom_t atom(const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(
                connection_,
                xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)),
                                name),
                nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    // The text of the window's property `name`.
    std::string text(xcb_window_t window, const char* name) {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(connection_,
                                   xcb_get_property(connection_, 0, window, atom(name),
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
                                   nullptr),
            &std::free);
        if (!reply) {
            return {};
        }
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    }

private:
    xcb_connection_t* connection_;
};

void run(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

class GameClient : public testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no X display";
        }
        ASSERT_TRUE(server_.awaitLineStarting("listening on 127.0.0.1:7000", 20s))
            << "waited 20 s for the game server to listen";
        client_ = std::make_unique<StartedProgram>(
            std::vector<std::string>{fixtureProgram(KELTO_FAKE_GAME_CLIENT), kArgument});
        ASSERT_TRUE(eventually(
            [&] {
                std::ifstream(scratch_.path() / "client-window") >> window_;
                return window_ != 0;
            },
            20s, "the game client's window"));
    }

    // Types `key` in the client's window.
    void type(const std::string& key) {
        run("xdotool windowfocus --sync " + std::to_string(window_));
        run("xdotool key " + key);
    }

    ScratchDirectory scratch_;
    StartedProgram server_{{KELTO_FAKE_GAME_SERVER}};
    std::unique_ptr<StartedProgram> client_;
    xcb_window_t window_ = 0;
};

TEST_F(GameClient, IsTitledWithItsArgument) {
    Display display;
    EXPECT_EQ(display.text(window_, "_NET_WM_NAME"), kArgument);
    EXPECT_EQ(display.text(window_, "WM_NAME"), kArgument);
}

TEST_F(GameClient, LogsInWithItsTicketAndChoosesTheRoleOfTheDigitTyped) {
    EXPECT_TRUE(server_.awaitLineStarting(R"(received 客户账号登录 登录门票="world")", 20s));
    type("2");
    EXPECT_TRUE(server_.awaitLineStarting("received 客户进入游戏 角色编号=1002", 20s));
    EXPECT_TRUE(server_.awaitLineStarting("sent 同步角色数据: 1002 赤焰 enters", 20s));
    // A key of no role, then the first role again.
    type("3");
    type("1");
    EXPECT_TRUE(server_.awaitLineStarting("received 客户进入游戏 角色编号=1001", 20s));
    EXPECT_FALSE(server_.awaitLineStarting("the account has no role", 0s));
}

struct EndCase {
    const char* name;
    std::function<void(xcb_window_t)> end;
};

class Ends : public GameClient, public testing::WithParamInterface<EndCase> {};

TEST_P(Ends, WithItsWindowAndEndsTheGame) {
    ASSERT_TRUE(server_.awaitLineStarting("received 客户账号登录", 20s));
    GetParam().end(window_);
    const auto end = client_->awaitEnd(20s);
    ASSERT_TRUE(end) << "waited 20 s for the client to end";
    EXPECT_EQ(end->status, 0);
    EXPECT_TRUE(server_.awaitLineStarting("connection ended", 20s));
}

INSTANTIATE_TEST_SUITE_P(
    Window, Ends,
    testing::Values(
        EndCase{"closed_by_the_window_manager", [](xcb_window_t window) { askToClose(window); }},
        EndCase{"destroyed",
                [](xcb_window_t window) { run("xdotool windowclose " + std::to_string(window)); }},
        EndCase{"its_X_connection_ended",
                [](xcb_window_t window) { run("xdotool windowkill " + std::to_string(window)); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace com::kelto::fixtures
