#pragma once

// Keys pressed as a user presses them, through the system's own input: xdotool on X11,
// SendInput on Windows.

#include <string>

namespace com::kelto::platform::test {

struct Key {
    // The X key symbol, as xdotool names it.
    const char* keysym;
    // The PC scan code and whether it comes after an E0 prefix, as Windows takes them.
    unsigned short scanCode;
    bool extended;
};

// Whether keys can be sent here; when not, `why` says why (no X display).
bool canSendKeys(std::string& why);
// Presses `key` and releases it. Throws std::runtime_error when the system refuses.
void pressAndRelease(const Key& key);

}  // namespace com::kelto::platform::test
