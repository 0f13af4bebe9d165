#include <cstdlib>
#include <stdexcept>
#include <string>

#include "KeySender.h"

namespace com::kelto::platform::test {

bool canSendKeys(std::string& why) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        why = "needs an X display: run under xvfb-run";
        return false;
    }
    return true;
}

void pressAndRelease(const Key& key) {
    // The key symbols come from the tests' own table.
    const std::string command = std::string("xdotool key ") + key.keysym;
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error(command + " failed");
    }
}

}  // namespace com::kelto::platform::test
