#include <windows.h>
// shlobj.h needs the types of windows.h.
#include <shlobj.h>

#include "starter/win32/Shell32.h"

namespace com::kelto::starter::win32 {

constinit const Shell32 Shell32::INSTANCE;

bool Shell32::IsUserAnAdmin() const {
    return ::IsUserAnAdmin() != FALSE;
}

}  // namespace com::kelto::starter::win32
