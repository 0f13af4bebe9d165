#include <unistd.h>

#include "starter/win32/Kernel32.h"

namespace com::kelto::starter::win32 {

constinit const Kernel32 Kernel32::INSTANCE;

std::uint32_t Kernel32::GetCurrentProcessId() const {
    return static_cast<std::uint32_t>(::getpid());
}

}  // namespace com::kelto::starter::win32
