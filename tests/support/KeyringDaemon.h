#pragma once

// A real keyring daemon for a test of its own, on the session bus the test runs under
// (dbus-run-session), in a home folder of the test's: its login keyring made and unlocked with
// a password given on its standard input, as a desktop login does. It can be stopped and
// continued, as a daemon that hangs.

#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

extern char** environ;

namespace kelto::test {

// Whether the keyring service has an owner on the session bus. Asks without starting it: a
// service the bus started would be a daemon of its own, with no keyring unlocked.
inline bool secretServiceOnBus() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        g_error_free(error);
        return false;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    gboolean owned = FALSE;
    if (reply != nullptr) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    }
    g_object_unref(bus);
    return owned;
}

class KeyringDaemon {
public:
    // Starts it with its log in `home`. Throws std::system_error when it cannot be started.
    explicit KeyringDaemon(const std::filesystem::path& home) {
        int input[2];
        if (::pipe2(input, O_CLOEXEC) != 0) {
            throw std::system_error(errno, std::generic_category(), "pipe");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        const std::string log = (home / "daemon.log").string();
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        const char* argv[] = {"gnome-keyring-daemon", "--foreground", "--unlock",
                              "--components=secrets", nullptr};
        const int failed = ::posix_spawnp(&pid_, argv[0], &actions, nullptr,
                                          const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        if (failed != 0) {
            ::close(input[1]);
            throw std::system_error(failed, std::generic_category(), "gnome-keyring-daemon");
        }
        const std::string password = "login password";
        const bool written = ::write(input[1], password.data(), password.size()) ==
                             static_cast<ssize_t>(password.size());
        ::close(input[1]);
        if (!written) {
            throw std::runtime_error("cannot give the keyring daemon its password");
        }
    }
    KeyringDaemon(const KeyringDaemon&) = delete;
    KeyringDaemon& operator=(const KeyringDaemon&) = delete;
    ~KeyringDaemon() {
        ::kill(pid_, SIGCONT);
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }

    // From now on it answers nothing, as a daemon that hangs; its connections stay open.
    void stop() const { ::kill(pid_, SIGSTOP); }
    // It answers again, what came meanwhile first.
    void resume() const { ::kill(pid_, SIGCONT); }

private:
    pid_t pid_ = -1;
};

}  // namespace kelto::test
