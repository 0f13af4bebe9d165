#pragma once

#include <cstdint>

namespace com::kelto::platform {

// A socket as the system knows it, wide enough for every system's kind of handle.
using NativeSocket = std::uintptr_t;

// Prepares a listening socket before its bind: its port is its own alone, and the bind
// succeeds while connections of an earlier listener on that port are still winding down
// (POSIX: SO_REUSEADDR, which never lets a second listener onto a port; Windows:
// SO_EXCLUSIVEADDRUSE, without which another process could bind the port over it).
// Throws std::system_error when the system refuses the option.
void prepareListener(NativeSocket socket);

}  // namespace com::kelto::platform
