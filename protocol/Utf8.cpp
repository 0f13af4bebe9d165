#include "protocol/Utf8.h"

namespace com::kelto::protocol {
namespace {

constexpr char REPLACEMENT[] = "\xEF\xBF\xBD";

bool isContinuation(std::uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// Length of the well-formed sequence that starts at bytes[i], or 0 with `consumed` set to the
// bytes of its maximal ill-formed prefix (at least 1), which together count as one U+FFFD.
std::size_t sequenceLength(std::span<const std::uint8_t> bytes, std::size_t i,
                           std::size_t& consumed) {
    const std::uint8_t lead = bytes[i];
    std::size_t length;
    std::uint8_t low = 0x80;  // allowed range of the second byte
    std::uint8_t high = 0xBF;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;  // no overlong forms
        if (lead == 0xED)
            high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;  // nothing above U+10FFFF
    } else {
        consumed = 1;
        return 0;
    }
    std::size_t n = 1;
    for (; n < length; ++n) {
        if (i + n >= bytes.size())
            break;
        const std::uint8_t next = bytes[i + n];
        const bool ok = n == 1 ? next >= low && next <= high : isContinuation(next);
        if (!ok)
            break;
    }
    if (n == length) {
        return length;
    }
    consumed = n;
    return 0;
}

}  // namespace

std::string decodeUtf8(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t consumed = 0;
        const std::size_t length = sequenceLength(bytes, i, consumed);
        if (length > 0) {
            text.append(reinterpret_cast<const char*>(bytes.data() + i), length);
            i += length;
        } else {
            text += REPLACEMENT;
            i += consumed;
        }
    }
    return text;
}

}  // namespace com::kelto::protocol
