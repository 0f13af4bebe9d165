#include "starter/account/RememberedLogin.h"

#include <array>

#include "protocol/Utf8.h"
#include "starter/account/AccountProtocol.h"

namespace com::kelto::starter {
namespace {

// Base64 by hand: the format is read below the windows and in the Windows build, where
// neither Qt's nor libcrypto's codec is at hand (Debian has no libcrypto for mingw-w64).
constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string utf8(std::string_view bytes) {
    return protocol::decodeUtf8(
        {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

std::string encodeBase64(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t left = bytes.size() - at;
        const std::uint32_t group = (std::uint32_t{bytes[at]} << 16) |
                                    (left > 1 ? std::uint32_t{bytes[at + 1]} << 8 : 0) |
                                    (left > 2 ? std::uint32_t{bytes[at + 2]} : 0);
        text += ALPHABET[(group >> 18) & 0x3F];
        text += ALPHABET[(group >> 12) & 0x3F];
        text += left > 1 ? ALPHABET[(group >> 6) & 0x3F] : '=';
        text += left > 2 ? ALPHABET[group & 0x3F] : '=';
    }
    return text;
}

// The bytes of a Base64 text of the standard alphabet, padded or not; nothing for any other
// character, padding that is not at the end or does not fit, or a lone last digit.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text) {
    static const std::array<std::int8_t, 256> VALUES = [] {
        std::array<std::int8_t, 256> values{};
        values.fill(-1);
        for (std::int8_t i = 0; i < 64; ++i) {
            values[static_cast<unsigned char>(ALPHABET[i])] = i;
        }
        return values;
    }();
    std::string_view digits = text;
    while (digits.ends_with('=') && text.size() - digits.size() < 2) {
        digits.remove_suffix(1);
    }
    if ((digits.size() != text.size() && text.size() % 4 != 0) || digits.size() % 4 == 1) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(digits.size() * 3 / 4);
    std::uint32_t bits = 0;
    int held = 0;
    for (const char digit : digits) {
        const std::int8_t value = VALUES[static_cast<unsigned char>(digit)];
        if (value < 0) {
            return std::nullopt;
        }
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes.push_back(static_cast<std::uint8_t>(bits >> held));
        }
    }
    return bytes;
}

}  // namespace

std::optional<StoredLogin> readStoredLogin(std::string_view bytes) {
    // The name and the password come from fields that take no line break, so only the
    // protected form, the name and the blob on two lines, holds a line feed.
    if (const std::size_t lineFeed = bytes.find('\n'); lineFeed != std::string_view::npos) {
        std::string_view account = bytes.substr(0, lineFeed);
        if (account.ends_with('\r')) {
            account.remove_suffix(1);
        }
        return StoredLogin{utf8(account),
                           ProtectedPassword{decodeBase64(trimmed(bytes.substr(lineFeed + 1)))}};
    }
    // The earlier clear form: the name, a colon and the password, which may hold colons too.
    if (const std::size_t colon = bytes.find(':'); colon != std::string_view::npos) {
        return StoredLogin{utf8(bytes.substr(0, colon)),
                           ClearPassword{utf8(bytes.substr(colon + 1))}};
    }
    return std::nullopt;
}

std::string protectedLoginText(std::string_view account, std::span<const std::uint8_t> blob) {
    return std::string(account) + '\n' + encodeBase64(blob);
}

}  // namespace com::kelto::starter
