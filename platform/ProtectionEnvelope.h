#pragma once

// The Linux protection's blob, apart from where its key is kept: "KDPB", a version byte, a
// 12-byte nonce, the AES-256-GCM ciphertext and its 16-byte tag; the magic and the version are
// authenticated along with the ciphertext. The data protection seals and opens it under the
// key from the user's keyring; the fuzz target under a key of its own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace com::kelto::platform {

// An envelope's key, wiped when dropped, copies included.
struct EnvelopeKey {
    static constexpr std::size_t SIZE = 32;
    std::array<std::uint8_t, SIZE> bytes{};

    ~EnvelopeKey();
};

// `data` sealed under `key`, with a fresh random nonce.
// Throws DataProtectionError (unavailable) without random bytes, and for data over 2^31 - 1
// bytes.
std::vector<std::uint8_t> sealEnvelope(std::span<const std::uint8_t> data, const EnvelopeKey& key);

// Needs no key, so a blob that is no envelope is refused before anyone asks for one.
// Throws DataProtectionError (unreadable) unless `blob` is long enough for an envelope and
// starts with the magic and this version.
void checkEnvelope(std::span<const std::uint8_t> blob);

// The data that `sealEnvelope` sealed into `blob` under `key`.
// Throws DataProtectionError (unreadable) for any other blob: not an envelope, changed in any
// byte, cut or lengthened, or sealed under another key.
std::vector<std::uint8_t> openEnvelope(std::span<const std::uint8_t> blob, const EnvelopeKey& key);

}  // namespace com::kelto::platform
