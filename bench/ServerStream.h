#pragma once

// Recorded-like streams of packets for benchmarks: every type of one side of the catalogue in a
// fixed pseudo-random mix; on the server's side the three types the assistant listens to are
// among them.
#include <cstdint>
#include <random>
#include <vector>

#include "protocol/Catalogue.h"
#include "tests/support/ServerStream.h"

namespace kelto::bench {

// At least `bytes` bytes of whole packets of `types`.
inline std::vector<std::uint8_t> packetStream(
    const std::vector<const com::kelto::protocol::PacketType*>& types, std::size_t bytes,
    unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> stream;
    stream.reserve(bytes + 9000);
    while (stream.size() < bytes) {
        const auto& type = *types[random() % types.size()];
        if (type.info->length > 1024) {
            continue;  // the few huge tables are rare on a real stream
        }
        const auto packet = com::kelto::starter::sample::randomPacket(type, random);
        stream.insert(stream.end(), packet.begin(), packet.end());
    }
    return stream;
}

inline std::vector<std::uint8_t> serverStream(std::size_t bytes, unsigned seed = 7) {
    return packetStream(com::kelto::protocol::serverPacketTypes(), bytes, seed);
}

inline std::vector<std::uint8_t> clientStream(std::size_t bytes, unsigned seed = 7) {
    return packetStream(com::kelto::protocol::clientPacketTypes(), bytes, seed);
}

}  // namespace kelto::bench
