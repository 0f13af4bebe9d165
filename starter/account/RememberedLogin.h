#pragma once

// The remembered login's file, "cache" in the home folder: the account name, a line feed and
// the Base64 text of the password's protected blob (the only form written), or the earlier
// clear form, the account name, a colon and the password (still read). Plain functions over
// the file's bytes: the windows read and write the file and protect the password.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace com::kelto::starter {

// The file's name in the home folder.
inline constexpr std::string_view REMEMBERED_LOGIN_FILE = "cache";

// The password as the protected form holds it: the blob its second line holds in Base64;
// none when that line is no Base64.
struct ProtectedPassword {
    std::optional<std::vector<std::uint8_t>> blob;
    friend bool operator==(const ProtectedPassword&, const ProtectedPassword&) = default;
};

// The password in the earlier clear form.
struct ClearPassword {
    std::string text;
    friend bool operator==(const ClearPassword&, const ClearPassword&) = default;
};

// A remembered login as its file holds it. Texts are UTF-8: a malformed sequence of the file
// reads as U+FFFD.
struct StoredLogin {
    std::string account;
    std::variant<ProtectedPassword, ClearPassword> password;
    friend bool operator==(const StoredLogin&, const StoredLogin&) = default;
};

// The login that the file's `bytes` hold. With a line feed they are the protected form: the
// account is what stands before the first line feed, one carriage return at its end dropped,
// and the Base64 text what follows it, without the characters up to U+0020 around it. Else
// with a colon they are the clear form: the account before the first colon, the password all
// after it. Nothing for bytes with neither. Never fails.
std::optional<StoredLogin> readStoredLogin(std::string_view bytes);

// The file's bytes in the protected form: `account`, a line feed and `blob` in Base64 (the
// standard alphabet, padded, on one line), nothing after it.
std::string protectedLoginText(std::string_view account, std::span<const std::uint8_t> blob);

}  // namespace com::kelto::starter
