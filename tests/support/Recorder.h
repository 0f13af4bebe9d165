#pragma once

// Listeners that write down what the decoder hands them, for comparing deliveries.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "protocol/packet4server/Packets.h"
#include "starter/codec/ByteBufferStreamFactory.h"
#include "starter/relay/PacketDecoder.h"
#include "starter/relay/PacketListener.h"

namespace com::kelto::starter::sample {

// One listener call: the packet's type and what the assistant reads of it.
struct Delivery {
    std::string type;
    std::int32_t roleId = 0;          // 同步角色数据
    std::vector<std::uint8_t> bytes;  // 返回角色列表, 角色创建成功: the one field
    friend bool operator==(const Delivery&, const Delivery&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Delivery& d) {
        return out << d.type << "(" << d.roleId << ", " << d.bytes.size() << " bytes)";
    }
};
using Deliveries = std::vector<Delivery>;

inline Delivery delivered(const protocol::packet4server::登陆网关::返回角色列表& packet) {
    return {"返回角色列表", 0, packet.列表描述.value_or(protocol::ByteArray())};
}
inline Delivery delivered(const protocol::packet4server::基本功能::角色创建成功& packet) {
    return {"角色创建成功", 0, packet.角色描述.value_or(protocol::ByteArray())};
}
inline Delivery delivered(const protocol::packet4server::基本功能::同步角色数据& packet) {
    return {"同步角色数据", packet.角色编号, {}};
}

template <typename Packet>
class RecordingListener final : public PacketListenerOf<Packet> {
public:
    explicit RecordingListener(Deliveries& log) : log_(log) {}

private:
    void handle(const Packet& packet) override { log_.push_back(delivered(packet)); }
    Deliveries& log_;
};

// Registers recording listeners for the three role types of the server's side.
inline void recordRolePackets(PacketDecoder& decoder, Deliveries& log) {
    using namespace protocol::packet4server;
    decoder.addPacketListener(std::make_shared<RecordingListener<登陆网关::返回角色列表>>(log));
    decoder.addPacketListener(std::make_shared<RecordingListener<基本功能::同步角色数据>>(log));
    decoder.addPacketListener(std::make_shared<RecordingListener<基本功能::角色创建成功>>(log));
}

}  // namespace com::kelto::starter::sample
