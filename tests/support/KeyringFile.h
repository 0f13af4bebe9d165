#pragma once

// The keyring of a test program on Linux: a file of libsecret's file backend, so no test
// reaches the user's real keyring. Set before the first keyring call, which fixes libsecret's
// backend for the process.

#include <cstdlib>
#include <string>

namespace kelto::test {

// The keyring and the key's lock go to `folder`. Without a password the keyring cannot be
// opened, as a locked one. Nothing may show on a display or reach a session bus.
inline void useKeyringFile(const std::string& folder, const char* password) {
    ::setenv("SECRET_BACKEND", "file", 1);
    ::setenv("SECRET_FILE_TEST_PATH", (folder + "/default.keyring").c_str(), 1);
    if (password != nullptr) {
        ::setenv("SECRET_FILE_TEST_PASSWORD", password, 1);
    } else {
        ::unsetenv("SECRET_FILE_TEST_PASSWORD");
    }
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace kelto::test
