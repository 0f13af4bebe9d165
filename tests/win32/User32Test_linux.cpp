// The focus on a real X display (the tests run under Xvfb): which window has it and whose it is,
// with windows of the test's own and of another process, focused as a user focuses them.

#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "platform/Process.h"
#include "starter/win32/Kernel32.h"
#include "starter/win32/User32.h"

namespace com::kelto::starter::win32 {
namespace {

using namespace std::chrono_literals;

const User32& user32 = User32::INSTANCE;

// A connection of the test's own: its windows, the focus, the root's properties.
class TestDisplay {
public:
    TestDisplay() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_) == 0) {
            root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        }
    }
    ~TestDisplay() {
        xcb_delete_property(connection_, root_, atom("_NET_ACTIVE_WINDOW"));
        sync();
        xcb_disconnect(connection_);
    }

    bool usable() const { return xcb_connection_has_error(connection_) == 0; }

    xcb_window_t createWindow() {
        const xcb_window_t window = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, 300, 300, 80, 60, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(connection_, window);
        sync();
        return window;
    }
    void destroy(xcb_window_t window) {
        xcb_destroy_window(connection_, window);
        sync();
    }
    // As a client that takes the focus itself, or gives it to the pointer.
    void setFocus(xcb_window_t focus) {
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, focus, XCB_CURRENT_TIME);
        sync();
    }
    // As a window manager that names the active window (0: none).
    void setActiveWindow(xcb_window_t window) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, atom("_NET_ACTIVE_WINDOW"),
                            XCB_ATOM_WINDOW, 32, 1, &window);
        sync();
    }
    void removeActiveWindow() {
        xcb_delete_property(connection_, root_, atom("_NET_ACTIVE_WINDOW"));
        sync();
    }

private:
    // A round trip: everything sent before is done at the server.
    void sync() {
        std::free(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_,
            xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
};

// As a user focuses a window; waits until the server reports the focus there.
void focusLikeAUser(std::uint32_t window) {
    const std::string command = "xdotool windowfocus --sync " + std::to_string(window);
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// What the binding says of `window`: the process id, or 0 when the call failed; a failed call
// must leave the output as it was.
std::uint32_t ownerOf(std::uint64_t window) {
    constexpr std::uint32_t untouched = 0xFEEDu;
    std::uint32_t processId = untouched;
    const std::uint32_t thread = user32.GetWindowThreadProcessId(window, &processId);
    if (thread == 0) {
        EXPECT_EQ(processId, untouched) << "a failed call wrote a process id";
        return 0;
    }
    return processId;
}

class FocusTest : public testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') {
            GTEST_SKIP() << "needs an X display: run under xvfb-run";
        }
        ASSERT_TRUE(x.usable()) << "cannot open the X display " << display;
    }

    TestDisplay x;
};

TEST_F(FocusTest, AnotherClientsFocusedWindowIsReportedWithItsProcessUntilItGoes) {
    const fixtures::ScratchDirectory scratch;
    const auto client = platform::Process::start(
        {fixtures::fixtureProgram(KELTO_FAKE_GAME_CLIENT).string(), "/ticket:window+wait"});
    std::string shown;
    ASSERT_TRUE(fixtures::eventually(
        [&] {
            std::ifstream("client-window") >> shown;
            return !shown.empty();
        },
        20s, "the fake client's window"));
    const auto window = static_cast<std::uint32_t>(std::stoul(shown));
    focusLikeAUser(window);

    EXPECT_EQ(user32.GetForegroundWindow(), window);
    EXPECT_EQ(ownerOf(window), client->pid());

    // The window goes with its client, between the two calls of a focus check.
    ::kill(static_cast<pid_t>(client->pid()), SIGKILL);
    ASSERT_TRUE(client->waitFor(std::chrono::steady_clock::now() + 20s))
        << "waited for the fake client to end";
    EXPECT_EQ(ownerOf(window), 0U);
}

TEST_F(FocusTest, OwnWindowIsReportedWithOwnProcessAndFailsOnceDestroyed) {
    const xcb_window_t window = x.createWindow();
    focusLikeAUser(window);

    const std::uint64_t focused = user32.GetForegroundWindow();
    EXPECT_EQ(focused, window);
    EXPECT_EQ(ownerOf(focused), Kernel32::INSTANCE.GetCurrentProcessId());
    EXPECT_EQ(static_cast<pid_t>(Kernel32::INSTANCE.GetCurrentProcessId()), ::getpid());

    x.destroy(window);
    EXPECT_EQ(ownerOf(focused), 0U);
    EXPECT_EQ(ownerOf(0), 0U);
}

struct NoFocusCase {
    const char* name;
    xcb_window_t focus;
};

class NoFocus : public FocusTest, public testing::WithParamInterface<NoFocusCase> {};

TEST_P(NoFocus, GivesNoWindowAndNoProcess) {
    x.setFocus(GetParam().focus);
    EXPECT_EQ(user32.GetForegroundWindow(), 0U);
    EXPECT_EQ(ownerOf(user32.GetForegroundWindow()), 0U);
}

INSTANTIATE_TEST_SUITE_P(Focus, NoFocus,
                         testing::Values(NoFocusCase{"pointer_root", XCB_INPUT_FOCUS_POINTER_ROOT},
                                         NoFocusCase{"none", XCB_NONE}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FocusTest, TheWindowManagersActiveWindowComesBeforeTheInputFocus) {
    const xcb_window_t focused = x.createWindow();
    const xcb_window_t active = x.createWindow();
    focusLikeAUser(focused);

    x.setActiveWindow(active);
    EXPECT_EQ(user32.GetForegroundWindow(), active);
    // A window manager that names no active window means that none is.
    x.setActiveWindow(XCB_NONE);
    EXPECT_EQ(user32.GetForegroundWindow(), 0U);
    x.removeActiveWindow();
    EXPECT_EQ(user32.GetForegroundWindow(), focused);

    x.destroy(active);
    x.destroy(focused);
}

}  // namespace
}  // namespace com::kelto::starter::win32
