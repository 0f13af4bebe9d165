#include <cstdint>
#include <random>

#include "platform/HomeFolder.h"

namespace com::kelto::platform {

std::string HomeFolder::temporaryName(std::string_view name) {
    // Only to keep two saves from meeting: the new file is created exclusively, so a name
    // taken, even by a link, is never opened but tried again with another.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string made = "." + std::string(name) + ".new-";
    for (std::uint64_t bits = random(), i = 0; i < 12; ++i, bits >>= 4) {
        made += DIGITS[bits & 0xF];
    }
    return made;
}

}  // namespace com::kelto::platform
