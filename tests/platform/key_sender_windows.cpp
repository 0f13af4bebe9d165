#include <windows.h>

#include <stdexcept>
#include <string>

#include "KeySender.h"

namespace com::kelto::platform::test {

bool canSendKeys(std::string&) {
    return true;
}

void pressAndRelease(const Key& key) {
    INPUT inputs[2] = {};
    for (INPUT& input : inputs) {
        input.type = INPUT_KEYBOARD;
        input.ki.wScan = key.scanCode;
        input.ki.dwFlags = KEYEVENTF_SCANCODE | (key.extended ? KEYEVENTF_EXTENDEDKEY : 0);
    }
    inputs[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    if (::SendInput(2, inputs, sizeof(INPUT)) != 2) {
        throw std::runtime_error("SendInput failed: " + std::to_string(::GetLastError()));
    }
}

}  // namespace com::kelto::platform::test
