#include <unistd.h>

#include <cstdio>

#include "platform/ProcessEnd.h"

namespace com::kelto::platform {

void endProcess(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    // _exit, not exit: exit runs the static destructors and the atexit handlers.
    ::_exit(status);
}

}  // namespace com::kelto::platform
