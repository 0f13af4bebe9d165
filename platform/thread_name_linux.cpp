#include <pthread.h>

#include <algorithm>
#include <string>

#include "platform/ThreadName.h"

namespace com::kelto::platform {
namespace {

// The kernel keeps 15 bytes and a terminator.
constexpr std::size_t kNameLimit = 15;

}  // namespace

void setCurrentThreadName(const std::string& name) {
    std::size_t length = std::min(name.size(), kNameLimit);
    // Never cut a UTF-8 sequence in two.
    while (length < name.size() && length > 0 &&
           (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) {
        --length;
    }
    ::pthread_setname_np(::pthread_self(), name.substr(0, length).c_str());
}

std::string currentThreadName() {
    char name[kNameLimit + 1] = {};
    if (::pthread_getname_np(::pthread_self(), name, sizeof(name)) != 0 || name[0] == '\0') {
        return "Thread-" + std::to_string(::pthread_self());
    }
    return name;
}

}  // namespace com::kelto::platform
