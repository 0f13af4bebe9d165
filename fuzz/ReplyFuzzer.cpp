// Reads arbitrary bytes as the body of a login reply and of a registration reply (ReplyChecks.h
// says what must hold).
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/ReplyChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    com::kelto::starter::fuzz::checkReadings(
        std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
