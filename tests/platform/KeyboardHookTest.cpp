// The keyboard hook on the system's real input: keys pressed through xdotool (X11) or SendInput
// (Windows) reach the listener as presses with their scan codes.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KeySender.h"
#include "platform/KeyboardHook.h"

namespace com::kelto::platform {
namespace {

using namespace std::chrono_literals;
using test::Key;

// Pressed after the key under test: once it arrives, every event of that key has arrived too.
constexpr Key ESCAPE{"Escape", 0x01, false};
constexpr int ESCAPE_CODE = 0x0001;

// What a listener heard, and on which threads.
class Presses {
public:
    KeyboardHook::Listener listener() {
        return [this](int code) {
            {
                const std::lock_guard lock(mutex_);
                codes_.push_back(code);
                threads_.push_back(std::this_thread::get_id());
            }
            changed_.notify_all();
        };
    }
    bool awaitCode(int code, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] {
            return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
        });
    }
    std::vector<int> codes() {
        const std::lock_guard lock(mutex_);
        return codes_;
    }
    std::vector<std::thread::id> threads() {
        const std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> codes_;
    std::vector<std::thread::id> threads_;
};

class KeyboardHookTest : public testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!test::canSendKeys(why)) {
            GTEST_SKIP() << why;
        }
    }
};

struct KeyCase {
    const char* name;
    Key key;
    int code;
};

class KeyPress : public KeyboardHookTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(KeyPress, GivesOneEventWithTheKeysCodeOnTheHooksThreadAndNoneForTheRelease) {
    const KeyCase& c = GetParam();
    Presses presses;
    KeyboardHook hook;
    hook.registerHook(presses.listener());
    test::pressAndRelease(c.key);
    test::pressAndRelease(ESCAPE);
    ASSERT_TRUE(presses.awaitCode(ESCAPE_CODE, 10s)) << "waited for the key and then Escape";
    hook.unregisterHook();

    EXPECT_EQ(presses.codes(), (std::vector<int>{c.code, ESCAPE_CODE}));
    const std::vector<std::thread::id> threads = presses.threads();
    EXPECT_NE(threads.front(), std::this_thread::get_id());
    EXPECT_EQ(threads.front(), threads.back());
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyPress,
                         testing::Values(KeyCase{"home", {"Home", 0x47, true}, 0x0E47},
                                         KeyCase{"keypad_home", {"KP_Home", 0x47, false}, 0x0047},
                                         KeyCase{"letter_a", {"a", 0x1E, false}, 0x001E},
                                         KeyCase{"end", {"End", 0x4F, true}, 0x0E4F}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyboardHookTest, UnregisterEndsTheHookInBoundedTimeAndAllowsTheNextOne) {
    Presses before;
    Presses after;
    KeyboardHook first;
    first.registerHook(before.listener());
    test::pressAndRelease(ESCAPE);
    ASSERT_TRUE(before.awaitCode(ESCAPE_CODE, 10s)) << "waited for Escape at the first hook";

    const auto start = std::chrono::steady_clock::now();
    first.unregisterHook();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_FALSE(first.isRegistered());
    // A press in between reaches nobody; the next hook hears only its own.
    test::pressAndRelease({"a", 0x1E, false});
    KeyboardHook second;
    second.registerHook(after.listener());
    test::pressAndRelease(ESCAPE);
    ASSERT_TRUE(after.awaitCode(ESCAPE_CODE, 10s)) << "waited for Escape at the second hook";
    second.unregisterHook();

    EXPECT_EQ(before.codes(), std::vector<int>{ESCAPE_CODE});
    EXPECT_EQ(after.codes(), std::vector<int>{ESCAPE_CODE});
}

TEST_F(KeyboardHookTest, ASecondHookOfTheProcessIsRefusedWhileOneIsRegistered) {
    Presses presses;
    KeyboardHook first;
    first.registerHook(presses.listener());
    KeyboardHook second;
    EXPECT_THROW(second.registerHook([](int) {}), KeyboardHookError);
    EXPECT_THROW(first.registerHook([](int) {}), KeyboardHookError);
    EXPECT_FALSE(second.isRegistered());
    EXPECT_NO_THROW(second.unregisterHook());

    test::pressAndRelease(ESCAPE);
    EXPECT_TRUE(presses.awaitCode(ESCAPE_CODE, 10s)) << "waited for Escape at the first hook";
}

}  // namespace
}  // namespace com::kelto::platform
