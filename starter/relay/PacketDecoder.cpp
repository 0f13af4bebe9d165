#include "starter/relay/PacketDecoder.h"

#include "starter/codec/ByteBufferStream.h"
#include "starter/codec/ByteBufferStreamFactory.h"

namespace com::kelto::starter {

void PacketDecoder::addPacketListener(std::shared_ptr<PacketListener> listener) {
    const protocol::PacketType& type = listener->getGenericClass();
    listeners_[&type] = std::move(listener);
    filters_.add(type);
}

void PacketDecoder::process(std::span<std::uint8_t> chunk) {
    if (listeners_.empty()) {
        return;
    }
    // A remainder goes in front of the chunk in one new array; taking it empties it, so a
    // failure below drops the rest of this chunk.
    std::vector<std::uint8_t> joined;
    std::span<std::uint8_t> bytes = chunk;
    if (!remain_.empty()) {
        joined = std::move(remain_);
        remain_.clear();
        joined.insert(joined.end(), chunk.begin(), chunk.end());
        bytes = joined;
    }

    ByteBufferStream stream(bytes);
    const auto& factory = ByteBufferStreamFactory::INSTANCE.get();
    while (const auto packet = protocol::GamePacket::parse(stream, factory, isClient_, &filters_)) {
        if (packet == protocol::GamePacket::SKIP) {
            continue;
        }
        if (const auto it = listeners_.find(&packet->type()); it != listeners_.end()) {
            it->second->received(*packet);
        }
    }
    if (stream.readableBytes() > 0) {
        const auto rest = bytes.subspan(static_cast<std::size_t>(stream.readerIndex()));
        remain_.assign(rest.begin(), rest.end());
    }
}

}  // namespace com::kelto::starter
