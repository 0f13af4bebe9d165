#pragma once

#include <chrono>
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

// What one protection or unprotection may wait for the system's service in all (on Linux the
// keyring; a keyring that hangs or would prompt then counts as unavailable).
inline constexpr std::chrono::seconds PROTECTION_LIMIT{2};
using ProtectionDeadline = std::chrono::steady_clock::time_point;

// Turns `data` into a blob that only the current user on this machine can turn back. Never
// shows anything to the user, and waits for the service until `deadline` at most, so calls
// that share one deadline wait no longer together.
// Windows: CryptProtectData in the user's scope, which has nothing to wait for. Linux:
// AES-256-GCM under a key of the user's own, kept in the user's keyring (the Secret Service)
// and made there on first use.
// Throws DataProtectionError (unavailable) when the protection cannot be used, also when the
// deadline has passed.
std::vector<std::uint8_t> protectData(
    std::span<const std::uint8_t> data,
    ProtectionDeadline deadline = std::chrono::steady_clock::now() + PROTECTION_LIMIT);

// The data that `protectData` turned into `blob`, waiting for the service until `deadline` at
// most.
// Throws DataProtectionError: unreadable for a blob that is damaged, made by another user or
// on another machine; unavailable when the protection cannot be used.
std::vector<std::uint8_t> unprotectData(
    std::span<const std::uint8_t> blob,
    ProtectionDeadline deadline = std::chrono::steady_clock::now() + PROTECTION_LIMIT);

}  // namespace com::kelto::platform
