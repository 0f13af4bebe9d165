#include <winsock2.h>

#include <system_error>

#include "platform/Socket.h"

namespace com::kelto::platform {

void prepareListener(NativeSocket socket) {
    const BOOL on = TRUE;
    if (::setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                     reinterpret_cast<const char*>(&on), sizeof(on)) != 0) {
        throw std::system_error(::WSAGetLastError(), std::system_category(), "SO_EXCLUSIVEADDRUSE");
    }
}

}  // namespace com::kelto::platform
