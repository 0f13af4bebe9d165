#pragma once

#include <cstdint>

namespace com::kelto::platform {

// A socket as the system knows it, wide enough for every system's kind of handle.
using NativeSocket = std::uintptr_t;

// Prepares a listening socket before its bind, so that its port is its own alone.
// POSIX: SO_REUSEADDR, which never lets a second listener onto a port and lets the bind succeed
// while connections of an earlier listener on it wait out their close. Windows:
// SO_EXCLUSIVEADDRUSE, without which another process could bind the port over it; Windows also
// refuses that bind while a connection accepted on an earlier listener of the port is still
// open, and only a launcher that is still running holds one.
// Throws std::system_error when the system refuses the option.
void prepareListener(NativeSocket socket);

}  // namespace com::kelto::platform
