#pragma once

#include <cstdint>

namespace com::kelto::starter::win32 {

// The binding of user32: which window has the focus and whose it is. Windows answers through
// the real functions. On X11 the stand-in asks the X display of DISPLAY, over a connection of
// its own opened at the first call: the focused window is the one the window manager names
// in _NET_ACTIVE_WINDOW, or the input focus where no window manager names one; its process
// is the one the X server knows for the window's client (X-Resource), else the window's
// _NET_WM_PID. Every call may come from any thread, and none ever ends the process: a window
// that is gone, or no display at all, makes the call fail.
class User32 {
public:
    // The one binding, usable from the first call on.
    static const User32 INSTANCE;

    // The handle of the window that has the focus; 0 when none has it (on X11 also when the
    // focus follows the pointer, or without a display).
    std::uint64_t GetForegroundWindow() const;

    // Writes the id of the process that owns `window` to `processId` and returns the id of
    // the window's thread; 0 when it fails, `processId` then left as it was. X11 keeps no
    // thread per window: the stand-in returns the process id again.
    std::uint32_t GetWindowThreadProcessId(std::uint64_t window, std::uint32_t* processId) const;

private:
    constexpr User32() = default;
};

}  // namespace com::kelto::starter::win32
