#include <windows.h>

#include "platform/ThreadName.h"
#include "platform/windows_text.h"

// Windows 10 1607 and later; the cross compiler's headers do not declare them yet.
extern "C" {
__declspec(dllimport) HRESULT WINAPI SetThreadDescription(HANDLE thread, PCWSTR description);
__declspec(dllimport) HRESULT WINAPI GetThreadDescription(HANDLE thread, PWSTR* description);
}

namespace com::kelto::platform {

void setCurrentThreadName(const std::string& name) {
    try {
        ::SetThreadDescription(::GetCurrentThread(), toWide(name).c_str());
    } catch (const std::system_error&) {
        // Not UTF-8: the thread keeps its name.
    }
}

std::string currentThreadName() {
    PWSTR description = nullptr;
    std::string name;
    if (SUCCEEDED(::GetThreadDescription(::GetCurrentThread(), &description)) &&
        description != nullptr) {
        name = toUtf8(description);
    }
    if (description != nullptr) {
        ::LocalFree(description);
    }
    if (name.empty()) {
        name = "Thread-" + std::to_string(::GetCurrentThreadId());
    }
    return name;
}

}  // namespace com::kelto::platform
