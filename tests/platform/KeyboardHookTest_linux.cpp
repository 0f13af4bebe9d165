// Where the X11 keyboard hook cannot be registered, registration says why and installs nothing.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/KeyboardHook.h"

extern char** environ;

namespace com::kelto::platform {
namespace {

// DISPLAY as given (none: unset) for the lifetime of the object.
class DisplayOverride {
public:
    explicit DisplayOverride(const char* display) {
        if (const char* old = std::getenv("DISPLAY")) {
            previous_ = old;
        }
        set(display);
    }
    ~DisplayOverride() { set(previous_ ? previous_->c_str() : nullptr); }
    DisplayOverride(const DisplayOverride&) = delete;
    DisplayOverride& operator=(const DisplayOverride&) = delete;

private:
    static void set(const char* display) {
        if (display != nullptr) {
            ::setenv("DISPLAY", display, 1);
        } else {
            ::unsetenv("DISPLAY");
        }
    }
    std::optional<std::string> previous_;
};

// An X server of the test's own, without the RECORD extension, on the first free display.
class ServerWithoutRecord {
public:
    ServerWithoutRecord() {
        int output[2];
        if (::pipe(output) != 0) {
            throw std::runtime_error("no pipe");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        char* arguments[] = {const_cast<char*>("Xvfb"),   const_cast<char*>("-displayfd"),
                             const_cast<char*>("1"),      const_cast<char*>("-extension"),
                             const_cast<char*>("RECORD"), nullptr};
        const int failed = ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, arguments, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(output[1]);
        if (failed != 0) {
            ::close(output[0]);
            throw std::runtime_error("cannot start Xvfb");
        }
        // The server writes its display number and a line feed once it listens.
        std::string number;
        char digit = 0;
        while (::read(output[0], &digit, 1) == 1 && digit != '\n') {
            number += digit;
        }
        ::close(output[0]);
        display_ = ":" + number;
        if (display_ == ":") {
            throw std::runtime_error("Xvfb told no display number");
        }
    }
    ~ServerWithoutRecord() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }

    const std::string& display() const { return display_; }

private:
    pid_t pid_ = 0;
    std::string display_;
};

void expectRefused(const std::string& reason) {
    KeyboardHook hook;
    try {
        hook.registerHook([](int) { ADD_FAILURE() << "a key reached a hook that failed"; });
        ADD_FAILURE() << "registered";
    } catch (const KeyboardHookError& error) {
        EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << error.what();
    }
    EXPECT_FALSE(hook.isRegistered());
}

struct NoDisplayCase {
    const char* name;
    const char* display;
    const char* reason;
};

class WithoutDisplay : public testing::TestWithParam<NoDisplayCase> {};

TEST_P(WithoutDisplay, RegistrationFailsWithTheReason) {
    const DisplayOverride display(GetParam().display);
    expectRefused(GetParam().reason);
    // The failure leaves the process free to register once a display is there.
    expectRefused(GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(Hook, WithoutDisplay,
                         testing::Values(NoDisplayCase{"display_not_set", nullptr,
                                                       "DISPLAY is not set"},
                                         NoDisplayCase{"display_empty", "", "DISPLAY is not set"},
                                         NoDisplayCase{"nothing_at_the_display", ":59999",
                                                       "cannot open the X display :59999"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WithoutRecord, RegistrationFailsWithTheReason) {
    const ServerWithoutRecord server;
    const DisplayOverride display(server.display().c_str());
    expectRefused("the X display " + server.display() + " has no RECORD extension");
}

}  // namespace
}  // namespace com::kelto::platform
