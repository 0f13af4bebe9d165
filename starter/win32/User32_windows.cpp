#include <windows.h>

#include "starter/win32/User32.h"

namespace com::kelto::starter::win32 {

constinit const User32 User32::INSTANCE;

std::uint64_t User32::GetForegroundWindow() const {
    return reinterpret_cast<std::uintptr_t>(::GetForegroundWindow());
}

std::uint32_t User32::GetWindowThreadProcessId(std::uint64_t window,
                                               std::uint32_t* processId) const {
    DWORD owner = 0;
    const DWORD thread = ::GetWindowThreadProcessId(
        reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)), &owner);
    if (thread != 0 && processId != nullptr) {
        *processId = owner;
    }
    return thread;
}

}  // namespace com::kelto::starter::win32
