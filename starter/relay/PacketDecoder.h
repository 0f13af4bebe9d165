#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "protocol/PacketStreamFactory.h"
#include "starter/relay/PacketListener.h"

namespace com::kelto::starter {

// Turns one relay direction's chunks back into packets and hands each packet of a listened
// type to its listener. Listeners are added before the first chunk; process() then runs on
// one thread only.
class PacketDecoder {
public:
    PacketDecoder(std::string name, bool isClient) : name_(std::move(name)), isClient_(isClient) {}

    const std::string& getName() const { return name_; }

    // One listener per packet type; a later one replaces the earlier.
    void addPacketListener(std::shared_ptr<PacketListener> listener);

    // Consumes one chunk of the stream; a packet split over chunks is delivered when its last
    // byte arrives. Throws what framing, decoding or a listener throws; the rest of that chunk
    // is then dropped and the next chunk is framed from its first byte.
    // `chunk` is the caller's own copy; it is read, never changed.
    void process(std::span<std::uint8_t> chunk);

    // The bytes kept for the next chunk.
    const std::vector<std::uint8_t>& remainder() const { return remain_; }

private:
    std::string name_;
    bool isClient_;
    std::unordered_map<const protocol::PacketType*, std::shared_ptr<PacketListener>> listeners_;
    protocol::PacketTypeSet filters_;
    std::vector<std::uint8_t> remain_;
};

}  // namespace com::kelto::starter
