#include "tests/support/ServerStream.h"

#include <algorithm>

#include "protocol/Catalogue.h"
#include "protocol/packet4server/Packets.h"

namespace com::kelto::starter::sample {
namespace {

using namespace protocol::packet4server;

void append(ByteArray& to, const ByteArray& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

bool isRoleType(const protocol::PacketType& type) {
    return &type == &登陆网关::返回角色列表::keltoType ||
           &type == &基本功能::同步角色数据::keltoType ||
           &type == &基本功能::角色创建成功::keltoType;
}

ByteArray littleEndian(std::int32_t value) {
    ByteArray bytes(4);
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
    }
    return bytes;
}

// The wire bytes of a fixed-length packet: its number, `fields` at their offsets, zeros
// elsewhere, scrambled when the type says so. (Encoding works on 128 bytes only, and these
// packets are longer.)
ByteArray wirePacket(const protocol::PacketInfo& info,
                     std::initializer_list<std::pair<int, ByteArray>> fields) {
    ByteArray bytes(static_cast<std::size_t>(info.length));
    bytes[0] = static_cast<std::uint8_t>(info.packetNo);
    bytes[1] = static_cast<std::uint8_t>(info.packetNo >> 8);
    for (const auto& [offset, field] : fields) {
        std::copy(field.begin(), field.end(), bytes.begin() + offset);
    }
    if (info.encript) {
        protocol::GamePacket::doEncript(bytes);
    }
    return bytes;
}

}  // namespace

ByteArray roleRecord(std::int32_t id, std::string_view name, std::int8_t classCode,
                     std::int8_t level) {
    ByteArray record = littleEndian(id);
    record.resize(94);
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 56), record.begin() + 4);
    record[61] = static_cast<std::uint8_t>(classCode);
    record[67] = static_cast<std::uint8_t>(level);
    return record;
}

ByteArray roleListPacket(std::int8_t count, const std::vector<ByteArray>& records) {
    ByteArray list{static_cast<std::uint8_t>(count)};
    for (const ByteArray& record : records) {
        append(list, record);
    }
    list.resize(846);
    return wirePacket(登陆网关::返回角色列表::info, {{2, list}});
}

ByteArray roleListPacket(const std::vector<ByteArray>& records) {
    return roleListPacket(static_cast<std::int8_t>(records.size()), records);
}

ByteArray roleDataPacket(std::int32_t id) {
    return wirePacket(基本功能::同步角色数据::info, {{34, littleEndian(id)}});
}

ByteArray roleCreatedPacket(const ByteArray& record) {
    return wirePacket(基本功能::角色创建成功::info, {{2, record}});
}

ByteArray randomPacket(const protocol::PacketType& type, std::mt19937& random) {
    const int length =
        type.info->length > 0 ? type.info->length : std::uniform_int_distribution(4, 64)(random);
    ByteArray bytes(static_cast<std::size_t>(length));
    std::uniform_int_distribution<int> byte(0, 255);
    std::generate(bytes.begin(), bytes.end(),
                  [&] { return static_cast<std::uint8_t>(byte(random)); });
    bytes[0] = static_cast<std::uint8_t>(type.info->packetNo);
    bytes[1] = static_cast<std::uint8_t>(type.info->packetNo >> 8);
    if (type.info->length == 0) {
        bytes[2] = static_cast<std::uint8_t>(length);
        bytes[3] = static_cast<std::uint8_t>(length >> 8);
    }
    return bytes;
}

RecordedStream recordedServerStream(int rounds, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<const protocol::PacketType*> others;
    for (const protocol::PacketType* type : protocol::serverPacketTypes()) {
        if (type->info != nullptr && !isRoleType(*type)) {
            others.push_back(type);
        }
    }
    RecordedStream stream;
    const auto add = [&stream](const ByteArray& packet, bool role) {
        append(stream.bytes, packet);
        ++stream.packets;
        stream.rolePackets += role ? 1 : 0;
    };
    for (int round = 0; round < rounds; ++round) {
        const std::int32_t id = 1000 * (round + 1);
        std::shuffle(others.begin(), others.end(), random);
        const auto half = others.begin() + static_cast<std::ptrdiff_t>(others.size() / 2);
        add(roleListPacket({roleRecord(id + 1, "战士一号", 0, 35),
                            roleRecord(id + 2, "法师", 1, 52), roleRecord(id + 3, "道士", 4, 60)}),
            true);
        std::for_each(others.begin(), half,
                      [&](const auto* type) { add(randomPacket(*type, random), false); });
        add(roleCreatedPacket(roleRecord(id + 4, "新角色", 3, 1)), true);
        add(roleDataPacket(id + 2), true);
        std::for_each(half, others.end(),
                      [&](const auto* type) { add(randomPacket(*type, random), false); });
        add(roleDataPacket(id + 4), true);
    }
    return stream;
}

}  // namespace com::kelto::starter::sample
