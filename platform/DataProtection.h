#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace com::kelto::platform {

// Why data could not be protected or unprotected.
class DataProtectionError : public std::runtime_error {
public:
    enum class Kind {
        // The system's protection cannot be used now: on Linux no keyring answers, or it is
        // locked, or it has no default collection. Nothing was asked of the user.
        unavailable,
        // The blob is not one this user on this machine made, or it is damaged.
        unreadable,
    };

    DataProtectionError(Kind kind, const std::string& what)
        : std::runtime_error(what), kind(kind) {}

    Kind kind;
};

// Turns `data` into a blob that only the current user on this machine can turn back. Never
// shows anything to the user.
// Windows: CryptProtectData in the user's scope. Linux: AES-256-GCM under a key of the user's
// own, kept in the user's keyring (the Secret Service) and made there on first use; a call
// waits at most about 2 s for the keyring in all, so a keyring that hangs or would prompt
// counts as unavailable.
// Throws DataProtectionError (unavailable) when the protection cannot be used.
std::vector<std::uint8_t> protectData(std::span<const std::uint8_t> data);

// The data that `protectData` turned into `blob`.
// Throws DataProtectionError: unreadable for a blob that is damaged, made by another user or
// on another machine; unavailable when the protection cannot be used.
std::vector<std::uint8_t> unprotectData(std::span<const std::uint8_t> blob);

}  // namespace com::kelto::platform
