#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform/ProcessEnd.h"

namespace com::kelto::platform {

void endProcess(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    // Not ExitProcess (nor _exit, which calls it): it lets every library's detach code run,
    // static destructors of the libraries included, after it has stopped the other threads in
    // the middle of whatever they held.
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
    // Termination of the calling process does not come back; should it, the status stays.
    std::_Exit(status);
}

}  // namespace com::kelto::platform
