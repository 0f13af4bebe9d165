#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <stdexcept>

#include "protocol/packet4server/Packets.h"
#include "starter/codec/ByteBufferStreamFactory.h"
#include "starter/relay/PacketDecoder.h"
#include "tests/support/Recorder.h"
#include "tests/support/ServerStream.h"

namespace com::kelto::starter {
namespace {

using namespace protocol::packet4server;
using sample::ByteArray;
using sample::Deliveries;
using sample::Delivery;

ByteArray concat(std::initializer_list<ByteArray> parts) {
    ByteArray all;
    for (const ByteArray& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// A server decoder with recording listeners for the three role types.
struct ServerDecoder {
    PacketDecoder decoder{"Tunnel Server Decoder", false};
    Deliveries log;

    ServerDecoder() { sample::recordRolePackets(decoder, log); }

    // Feeds `bytes` in chunks that end at `cuts` (ascending offsets into `bytes`).
    void feed(std::span<const std::uint8_t> bytes, const std::vector<std::size_t>& cuts) {
        std::size_t from = 0;
        for (std::size_t cut : cuts) {
            chunk(bytes.subspan(from, cut - from));
            from = cut;
        }
        chunk(bytes.subspan(from));
    }
    // Hands over a copy of `bytes`, as the relay does.
    void chunk(std::span<const std::uint8_t> bytes) {
        ByteArray copy(bytes.begin(), bytes.end());
        decoder.process(copy);
    }
};

class RecordedStream : public testing::Test {
protected:
    static Deliveries wholeStreamDeliveries(const ByteArray& bytes) {
        ServerDecoder whole;
        whole.chunk(bytes);
        EXPECT_TRUE(whole.decoder.remainder().empty());
        return whole.log;
    }
};

TEST_F(RecordedStream, OneChunkDeliversEveryRolePacketAndKeepsNothing) {
    const auto stream = sample::recordedServerStream(2, 7);
    const Deliveries whole = wholeStreamDeliveries(stream.bytes);
    ASSERT_EQ(whole.size(), static_cast<std::size_t>(stream.rolePackets));
    ByteArray list{3};
    for (const ByteArray& record :
         {sample::roleRecord(1001, "战士一号", 0, 35), sample::roleRecord(1002, "法师", 1, 52),
          sample::roleRecord(1003, "道士", 4, 60)}) {
        list.insert(list.end(), record.begin(), record.end());
    }
    list.resize(846);
    EXPECT_EQ(whole[0], (Delivery{"返回角色列表", 0, list}));
    EXPECT_EQ(whole[1], (Delivery{"角色创建成功", 0, sample::roleRecord(1004, "新角色", 3, 1)}));
    EXPECT_EQ(whole[2], (Delivery{"同步角色数据", 1002, {}}));
    EXPECT_EQ(whole[3], (Delivery{"同步角色数据", 1004, {}}));
}

TEST_F(RecordedStream, SplitAtEveryPointDeliversTheSameCalls) {
    const auto stream = sample::recordedServerStream(1, 11);
    const Deliveries whole = wholeStreamDeliveries(stream.bytes);
    for (std::size_t cut = 0; cut <= stream.bytes.size(); ++cut) {
        ServerDecoder split;
        split.feed(stream.bytes, {cut});
        ASSERT_EQ(split.log, whole) << "split at " << cut;
        ASSERT_TRUE(split.decoder.remainder().empty()) << "split at " << cut;
    }
}

TEST_F(RecordedStream, OneByteChunksDeliverTheSameCalls) {
    const auto stream = sample::recordedServerStream(1, 13);
    ServerDecoder bytewise;
    for (std::uint8_t byte : stream.bytes) {
        bytewise.chunk(std::span(&byte, 1));
    }
    EXPECT_EQ(bytewise.log, wholeStreamDeliveries(stream.bytes));
}

TEST_F(RecordedStream, RandomChunksUpToRelaySizeDeliverTheSameCalls) {
    const auto stream = sample::recordedServerStream(4, 17);
    const Deliveries whole = wholeStreamDeliveries(stream.bytes);
    std::mt19937 random(23);
    for (int run = 0; run < 200; ++run) {
        // Small chunks in some runs, relay-sized ones (up to 8192 bytes) in others.
        const int largest = run % 2 == 0 ? 64 : 8192;
        std::vector<std::size_t> cuts;
        for (std::size_t at = 0;;) {
            at += static_cast<std::size_t>(std::uniform_int_distribution(0, largest)(random));
            if (at >= stream.bytes.size()) {
                break;
            }
            cuts.push_back(at);
        }
        ServerDecoder split;
        split.feed(stream.bytes, cuts);
        ASSERT_EQ(split.log, whole) << "run " << run << ", " << cuts.size() + 1 << " chunks";
        ASSERT_TRUE(split.decoder.remainder().empty());
    }
}

TEST(PacketDecoder, PacketSplitOverTwoChunksIsDeliveredOnceWhenItsLastByteArrives) {
    const ByteArray packet = sample::roleDataPacket(5);
    ServerDecoder server;
    server.chunk(std::span(packet).first(packet.size() - 1));
    EXPECT_TRUE(server.log.empty());
    EXPECT_EQ(server.decoder.remainder().size(), packet.size() - 1);
    server.chunk(std::span(packet).last(1));
    EXPECT_EQ(server.log, (Deliveries{{"同步角色数据", 5, {}}}));
    EXPECT_TRUE(server.decoder.remainder().empty());
}

TEST(PacketDecoder, ChunkOfSeveralPacketsDeliversThemAllInStreamOrder) {
    const ByteArray record = sample::roleRecord(9, "a", 2, 3);
    ServerDecoder server;
    server.chunk(concat({sample::roleDataPacket(1), sample::roleCreatedPacket(record),
                         sample::roleDataPacket(2), sample::roleListPacket({record})}));
    ASSERT_EQ(server.log.size(), 4U);
    EXPECT_EQ(server.log[0], (Delivery{"同步角色数据", 1, {}}));
    EXPECT_EQ(server.log[1], (Delivery{"角色创建成功", 0, record}));
    EXPECT_EQ(server.log[2], (Delivery{"同步角色数据", 2, {}}));
    EXPECT_EQ(server.log[3].type, "返回角色列表");
}

TEST(PacketDecoder, ChunkEndingTwoBytesIntoAPacketKeepsThoseTwoBytes) {
    const ByteArray next = sample::roleDataPacket(3);
    ServerDecoder server;
    server.chunk(concat({sample::roleDataPacket(1), {next[0], next[1]}}));
    EXPECT_EQ(server.log.size(), 1U);
    EXPECT_EQ(server.decoder.remainder(), (ByteArray{next[0], next[1]}));
    server.chunk(std::span(next).subspan(2));
    EXPECT_EQ(server.log, (Deliveries{{"同步角色数据", 1, {}}, {"同步角色数据", 3, {}}}));
}

TEST(PacketDecoder, EmptyChunkKeepsAPendingRemainder) {
    const ByteArray packet = sample::roleDataPacket(4);
    ServerDecoder server;
    server.chunk(std::span(packet).first(100));
    server.chunk({});
    EXPECT_TRUE(server.log.empty());
    EXPECT_EQ(server.decoder.remainder(), ByteArray(packet.begin(), packet.begin() + 100));
}

TEST(PacketDecoder, DecoderWithoutListenersKeepsNothing) {
    PacketDecoder client("Tunnel Client Decoder", true);
    const ByteArray packet = sample::roleDataPacket(4);
    for (const ByteArray& chunk :
         {ByteArray(packet.begin(), packet.begin() + 3), ByteArray{0xFF, 0xFF, 0xFF}, packet}) {
        ByteArray copy = chunk;
        client.process(copy);
        EXPECT_TRUE(client.remainder().empty());
    }
}

TEST(PacketDecoder, FramesWithTheNumbersOfItsOwnSide) {
    // Number 12 is the client's 10-byte 场景加载完成 and the server's 176-byte 同步角色数据.
    const ByteArray client12{12, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    Deliveries log;
    PacketDecoder client("Tunnel Client Decoder", true);
    sample::recordRolePackets(client, log);
    ByteArray copy = client12;
    client.process(copy);
    EXPECT_TRUE(client.remainder().empty());
    ServerDecoder server;
    server.chunk(client12);
    EXPECT_EQ(server.decoder.remainder(), client12);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(server.log.empty());
}

TEST(PacketDecoder, CallersChunkIsNotChanged) {
    const ByteArray stream = concat(
        {sample::roleDataPacket(8), sample::roleCreatedPacket(sample::roleRecord(8, "x", 1, 1))});
    ServerDecoder server;
    ByteArray chunk = stream;
    server.decoder.process(chunk);
    EXPECT_EQ(server.log.size(), 2U);
    EXPECT_EQ(chunk, stream);
}

int unregisteredServerNumber() {
    const auto& mapping = ByteBufferStreamFactory::INSTANCE->getServerPacketClassMapping();
    for (int number = 0;; ++number) {
        if (mapping.find(number) == nullptr) {
            return number;
        }
    }
}

TEST(PacketDecoder, FramingFailureDropsTheRestOfTheChunkAndTheRemainder) {
    const ByteArray packet = sample::roleDataPacket(6);
    const int unknown = unregisteredServerNumber();
    ServerDecoder server;
    server.chunk(std::span(packet).first(50));
    ByteArray failing =
        concat({ByteArray(packet.begin() + 50, packet.end()),
                {static_cast<std::uint8_t>(unknown), static_cast<std::uint8_t>(unknown >> 8)},
                sample::roleDataPacket(7),
                ByteArray{1, 2}});
    EXPECT_THROW(
        {
            try {
                server.decoder.process(failing);
            } catch (const protocol::GamePacketException& e) {
                EXPECT_EQ(std::string(e.what()), "未知编号:" + std::to_string(unknown));
                throw;
            }
        },
        protocol::GamePacketException);
    // The packet completed before the failure was delivered; nothing after it was.
    EXPECT_EQ(server.log, (Deliveries{{"同步角色数据", 6, {}}}));
    EXPECT_TRUE(server.decoder.remainder().empty());
    // The next chunk is framed from its first byte.
    server.chunk(sample::roleDataPacket(9));
    EXPECT_EQ(server.log, (Deliveries{{"同步角色数据", 6, {}}, {"同步角色数据", 9, {}}}));
}

class ThrowingListener final : public PacketListenerOf<基本功能::角色创建成功> {
    void handle(const 基本功能::角色创建成功&) override {
        throw std::runtime_error("listener failed");
    }
};

TEST(PacketDecoder, ListenerFailureLeavesProcessAndDropsTheRestOfTheChunk) {
    ServerDecoder server;
    server.decoder.addPacketListener(
        std::make_shared<ThrowingListener>());  // replaces the recorder
    const ByteArray next = sample::roleDataPacket(2);
    ByteArray chunk = concat({sample::roleDataPacket(1),
                              sample::roleCreatedPacket(sample::roleRecord(1, "", 0, 0)), next,
                              ByteArray(next.begin(), next.begin() + 10)});
    EXPECT_THROW(server.decoder.process(chunk), std::runtime_error);
    ASSERT_EQ(server.log.size(), 1U);
    EXPECT_TRUE(server.decoder.remainder().empty());
    server.chunk(next);
    EXPECT_EQ(server.log.size(), 2U);
}

TEST(PacketListener, ServedTypeComesFromTheClassAndOtherTypesAreRefused) {
    Deliveries log;
    sample::RecordingListener<基本功能::同步角色数据> listener(log);
    EXPECT_EQ(&listener.getGenericClass(), &基本功能::同步角色数据::keltoType);
    EXPECT_THROW(listener.received(基本功能::角色创建成功()), std::invalid_argument);
    listener.received(基本功能::同步角色数据());
    EXPECT_EQ(log.size(), 1U);
}

}  // namespace
}  // namespace com::kelto::starter
