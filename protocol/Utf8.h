#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace com::kelto::protocol {

// Decodes UTF-8 bytes; every malformed sequence becomes U+FFFD. Never fails.
std::string decodeUtf8(std::span<const std::uint8_t> bytes);

}  // namespace com::kelto::protocol
