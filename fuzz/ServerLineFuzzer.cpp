// Parses arbitrary bytes as a server line (ReplyChecks.h says what must hold).
#include <cstdint>
#include <string_view>

#include "fuzz/ReplyChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    com::kelto::starter::fuzz::checkServerLine({reinterpret_cast<const char*>(data), size});
    return 0;
}
