// Frames arbitrary bytes as one side's stream, with and without a wanted set. Every call must
// either return nothing or move the stream forward.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "protocol/GamePacket.h"
#include "protocol/packet4server/Packets.h"
#include "starter/codec/ByteBufferStream.h"
#include "starter/codec/ByteBufferStreamFactory.h"

using namespace com::kelto;
using namespace com::kelto::protocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte picks the side and whether a wanted set is given.
    const bool fromClient = (data[0] & 1) != 0;
    const bool filtered = (data[0] & 2) != 0;
    static const PacketTypeSet wanted{&packet4server::基本功能::同步角色数据::keltoType,
                                      &packet4server::登陆网关::返回角色列表::keltoType,
                                      &packet4server::基本功能::角色创建成功::keltoType};
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    const std::vector<std::uint8_t> original = bytes;
    starter::ByteBufferStream stream(bytes);
    const auto& factory = starter::ByteBufferStreamFactory::INSTANCE.get();
    while (true) {
        const int before = stream.readerIndex();
        try {
            const auto packet =
                GamePacket::parse(stream, factory, fromClient, filtered ? &wanted : nullptr);
            if (packet == nullptr) {
                if (stream.readerIndex() != before)
                    std::abort();
                break;
            }
            if (stream.readerIndex() <= before)
                std::abort();
        } catch (const GamePacketException&) {
            // A failed packet either consumed its header or, unbuildable, nothing at all; the
            // caller then drops the rest of the chunk.
            if (stream.readerIndex() < before)
                std::abort();
            break;
        }
    }
    // Framing reads a private copy: the caller's bytes are never changed.
    if (bytes != original)
        std::abort();
    return 0;
}
