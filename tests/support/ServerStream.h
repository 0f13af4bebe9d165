#pragma once

// Game-server byte streams made from catalogue types, for the decoder's tests, fuzzer and
// benchmark.

#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

#include "protocol/PacketType.h"

namespace com::kelto::starter::sample {

using ByteArray = std::vector<std::uint8_t>;

// One 94-byte role record: `name` NUL-padded (cut to 56 bytes, then without a NUL).
ByteArray roleRecord(std::int32_t id, std::string_view name, std::int8_t classCode,
                     std::int8_t level);

// Wire bytes of 返回角色列表 with `count` in its count byte and `records` after it.
ByteArray roleListPacket(std::int8_t count, const std::vector<ByteArray>& records);
// Wire bytes of 返回角色列表 with the records and their number.
ByteArray roleListPacket(const std::vector<ByteArray>& records);
// Wire bytes of 同步角色数据 for the role `id`.
ByteArray roleDataPacket(std::int32_t id);
// Wire bytes of 角色创建成功 with `record` as its description.
ByteArray roleCreatedPacket(const ByteArray& record);
// A packet of `type` with random body bytes (a random length of 4 to 64 for a variable type).
ByteArray randomPacket(const protocol::PacketType& type, std::mt19937& random);

// The server's traffic as a relay would see it: per round a role list, a created role, two
// role-data packets, and one packet of every other server type, in random order.
struct RecordedStream {
    ByteArray bytes;
    int packets = 0;      // packets in the stream
    int rolePackets = 0;  // of them, of the three role types
};
RecordedStream recordedServerStream(int rounds, std::uint32_t seed);

}  // namespace com::kelto::starter::sample
