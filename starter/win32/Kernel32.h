#pragma once

#include <cstdint>

namespace com::kelto::starter::win32 {

// The binding of kernel32. Windows answers through the real function; other systems stand in
// with their nearest equivalent.
class Kernel32 {
public:
    // The one binding, usable from the first call on.
    static const Kernel32 INSTANCE;

    // The calling process's id (elsewhere: getpid).
    std::uint32_t GetCurrentProcessId() const;

private:
    constexpr Kernel32() = default;
};

}  // namespace com::kelto::starter::win32
