#pragma once

// A recorded-like stream of server packets for benchmarks: every server type of the
// catalogue in a fixed pseudo-random mix, the three types the assistant listens to among them.
#include <cstdint>
#include <random>
#include <vector>

#include "protocol/Catalogue.h"
#include "tests/support/ServerStream.h"

namespace kelto::bench {

inline std::vector<std::uint8_t> serverStream(std::size_t bytes, unsigned seed = 7) {
    const auto& types = com::kelto::protocol::serverPacketTypes();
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

}  // namespace kelto::bench
