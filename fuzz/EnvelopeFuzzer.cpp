// The Linux protection's envelope under a key of the harness's own, no keyring asked. The
// input's first byte chooses:
//   even: the rest is a blob, opened; whatever it is, the open gives data or refuses it as
//         unreadable, and nothing else happens.
//   odd:  the next byte is a length n, the n bytes after it data, sealed; the seal opens to the
//         same data, under no other key, and each 3 bytes after the data change the blob (two
//         bytes of place, little-endian, taken modulo the blob's size plus one, and a byte x:
//         at the end, x is appended; elsewhere, 0 cuts the blob there and any other x is XORed
//         into the byte there). A blob so changed is refused; one changed back opens again.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "platform/DataProtection.h"
#include "platform/ProtectionEnvelope.h"

using namespace com::kelto::platform;

namespace {

using Bytes = std::vector<std::uint8_t>;

EnvelopeKey keyOf(std::uint8_t first) {
    EnvelopeKey key;
    for (std::size_t i = 0; i < key.bytes.size(); ++i) {
        key.bytes[i] = static_cast<std::uint8_t>(first + i);
    }
    return key;
}

const EnvelopeKey HARNESS_KEY = keyOf(0x00);
const EnvelopeKey OTHER_KEY = keyOf(0x80);

// What the envelope opens `blob` to under `key`; none when it refuses it as unreadable, the
// only failure an open may have.
std::optional<Bytes> opened(std::span<const std::uint8_t> blob, const EnvelopeKey& key) {
    try {
        return openEnvelope(blob, key);
    } catch (const DataProtectionError& error) {
        if (error.kind != DataProtectionError::Kind::unreadable)
            std::abort();
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> input(data, size);
    if (input.empty()) {
        return 0;
    }
    const bool seal = input[0] % 2 == 1;
    input = input.subspan(1);
    if (!seal) {
        opened(input, HARNESS_KEY);
        return 0;
    }

    std::size_t length = 0;
    if (!input.empty()) {
        length = std::min<std::size_t>(input[0], input.size() - 1);
        input = input.subspan(1);
    }
    const Bytes plain(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(length));
    input = input.subspan(length);

    const Bytes blob = sealEnvelope(plain, HARNESS_KEY);
    if (opened(blob, HARNESS_KEY) != plain || opened(blob, OTHER_KEY))
        std::abort();

    Bytes changed = blob;
    for (; input.size() >= 3; input = input.subspan(3)) {
        const std::size_t at = (input[0] | std::size_t{input[1]} << 8) % (changed.size() + 1);
        const std::uint8_t x = input[2];
        if (at == changed.size()) {
            changed.push_back(x);
        } else if (x == 0) {
            changed.resize(at);
        } else {
            changed[at] ^= x;
        }
    }
    if (opened(changed, HARNESS_KEY) != (changed == blob ? std::optional(plain) : std::nullopt))
        std::abort();
    return 0;
}
