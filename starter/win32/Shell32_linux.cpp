#include <unistd.h>

#include "starter/win32/Shell32.h"

namespace com::kelto::starter::win32 {

constinit const Shell32 Shell32::INSTANCE;

// Root is what an administrator is here: the user whose rights are not checked.
bool Shell32::IsUserAnAdmin() const {
    return ::geteuid() == 0;
}

}  // namespace com::kelto::starter::win32
