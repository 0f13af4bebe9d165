#include <sys/socket.h>

#include <cerrno>
#include <system_error>

#include "platform/Socket.h"

namespace com::kelto::platform {

void prepareListener(NativeSocket socket) {
    const int on = 1;
    if (::setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0) {
        throw std::system_error(errno, std::generic_category(), "SO_REUSEADDR");
    }
}

}  // namespace com::kelto::platform
