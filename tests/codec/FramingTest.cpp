#include <gtest/gtest.h>

#include "tests/support/PrintedLines.h"

#include "protocol/GamePacket.h"
#include "protocol/packet4client/Packets.h"
#include "protocol/packet4server/Packets.h"
#include "starter/codec/ByteBufferStream.h"
#include "starter/codec/ByteBufferStreamFactory.h"
#include "tests/codec/SamplePackets.h"

namespace com::kelto::protocol {
namespace {

using starter::ByteBufferStream;
using starter::ByteBufferStreamFactory;
using Bytes = std::vector<std::uint8_t>;
namespace server = packet4server;
namespace client = packet4client;

const PacketStreamFactory& registry() {
    return ByteBufferStreamFactory::INSTANCE.get();
}
const std::uint8_t K = GamePacket::ENCRIPTION_KEY;

std::uint8_t scrambled(int byte) {
    return static_cast<std::uint8_t>(byte ^ K);
}

Bytes header(int number) {
    return {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8)};
}

Bytes fixedPacket(int number, int length) {
    Bytes bytes = header(number);
    bytes.resize(static_cast<std::size_t>(length));
    return bytes;
}

Bytes variablePacket(int number, int length) {
    Bytes bytes = header(number);
    bytes.push_back(static_cast<std::uint8_t>(length));
    bytes.push_back(static_cast<std::uint8_t>(length >> 8));
    bytes.resize(static_cast<std::size_t>(std::max(length, 4)));
    return bytes;
}

Bytes cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

using ::kelto::test::printedLines;

// What parse() gave and where it left the stream.
struct Framed {
    enum { Nothing, Skip, Packet } kind;
    int position;
    std::shared_ptr<const GamePacket> packet;
};

Framed frame(Bytes& bytes, bool fromClient, const PacketTypeSet* wanted, int start = 0) {
    ByteBufferStream stream(bytes);
    stream.readerIndex(start);
    const auto packet = GamePacket::parse(stream, registry(), fromClient, wanted);
    const auto kind = packet == nullptr            ? Framed::Nothing
                      : packet == GamePacket::SKIP ? Framed::Skip
                                                   : Framed::Packet;
    return {kind, stream.readerIndex(), packet};
}

const PacketTypeSet roleTypes{&server::基本功能::同步角色数据::keltoType,
                              &server::登陆网关::返回角色列表::keltoType};

TEST(Framing, PositionContract) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool fromClient;
        const PacketTypeSet* wanted;
        decltype(Framed::kind) kind;
        int position;
    };
    const std::vector<Case> cases = {
        {"empty stream", {}, false, &roleTypes, Framed::Nothing, 0},
        {"one byte", {12}, false, &roleTypes, Framed::Nothing, 0},
        {"fixed type one byte short", fixedPacket(12, 175), false, &roleTypes, Framed::Nothing, 0},
        {"variable type with half its length field", header(14) + Bytes{9}, false, &roleTypes,
         Framed::Nothing, 0},
        {"variable type stepped over by its length", variablePacket(14, 20), false, &roleTypes,
         Framed::Skip, 20},
        {"variable type not all there", cut(variablePacket(14, 20), 19), false, &roleTypes,
         Framed::Nothing, 0},
        {"length 0x8000 is unsigned, not all there", cut(variablePacket(14, 0x8000), 100), false,
         &roleTypes, Framed::Nothing, 0},
        {"length 0x8000 is unsigned", variablePacket(14, 0x8000), false, &roleTypes, Framed::Skip,
         0x8000},
        {"a packet not wanted", fixedPacket(9, 14), false, &roleTypes, Framed::Skip, 14},
        {"server 40000 is recognised", fixedPacket(40000, 115), false, &roleTypes, Framed::Skip,
         115},
        {"server 40001 is recognised", fixedPacket(40001, 30), false, &roleTypes, Framed::Skip, 30},
        {"a wanted packet", fixedPacket(12, 176), false, &roleTypes, Framed::Packet, 176},
        {"a two-byte packet", fixedPacket(11, 2), true, &roleTypes, Framed::Skip, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = c.bytes;
        const Framed framed = frame(bytes, c.fromClient, c.wanted);
        EXPECT_EQ(framed.kind, c.kind);
        EXPECT_EQ(framed.position, c.position);
    }
}

TEST(Framing, IncompletePacketIsDecodedOnceItsLastByteArrives) {
    Bytes bytes = fixedPacket(12, 176);
    bytes[34] = 7;  // 角色编号
    GamePacket::doEncript(bytes);
    const Bytes sent = bytes;
    Bytes partial(bytes.begin(), bytes.end() - 1);
    EXPECT_EQ(frame(partial, false, &roleTypes).kind, Framed::Nothing);
    const Framed framed = frame(bytes, false, &roleTypes);
    ASSERT_EQ(framed.kind, Framed::Packet);
    // The caller's bytes are left as they were; descrambling works on a private copy.
    EXPECT_EQ(bytes, sent);
    EXPECT_EQ(static_cast<const server::基本功能::同步角色数据&>(*framed.packet).角色编号, 7);
}

TEST(Framing, PacketsBackToBackAreSteppedOverOneByOne) {
    Bytes bytes = fixedPacket(9, 14) + variablePacket(14, 9) + fixedPacket(9, 14);
    ByteBufferStream stream(bytes);
    std::vector<int> positions;
    while (const auto packet = GamePacket::parse(stream, registry(), false, &roleTypes)) {
        EXPECT_EQ(packet, GamePacket::SKIP);
        positions.push_back(stream.readerIndex());
    }
    EXPECT_EQ(positions, (std::vector<int>{14, 23, 37}));
}

TEST(Framing, UnknownNumberIsReportedWithTheNumberConsumed) {
    struct Case {
        bool fromClient;
        int number;
    };
    for (const Case c : {Case{false, 700}, Case{false, 1}, Case{true, 40000}, Case{true, 65535}}) {
        SCOPED_TRACE(c.number);
        Bytes bytes = fixedPacket(c.number, 10);
        ByteBufferStream stream(bytes);
        stream.readerIndex(0);
        try {
            GamePacket::parse(stream, registry(), c.fromClient, &roleTypes);
            ADD_FAILURE() << "no error";
        } catch (const GamePacketException& error) {
            EXPECT_EQ(std::string(error.what()), "未知编号:" + std::to_string(c.number));
        }
        EXPECT_EQ(stream.readerIndex(), 2);
    }
}

TEST(Framing, TypeThatCannotBeBuiltIsReportedWithNothingConsumed) {
    Bytes bytes = Bytes{1, 2, 3} + fixedPacket(9, 14);
    ByteBufferStream stream(bytes);
    stream.readerIndex(3);
    try {
        GamePacket::parse(stream, registry(), false, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const GamePacketException& error) {
        EXPECT_EQ(
            std::string(error.what()),
            "封包解码[构造失败][9][class com.kelto.protocol.packet4server.基本功能.游戏错误提示]");
    }
    EXPECT_EQ(stream.readerIndex(), 3);
    // The mark is the packet's first byte on this path too.
    stream.readerIndex(10);
    stream.resetReaderIndex();
    EXPECT_EQ(stream.readerIndex(), 3);
}

TEST(Framing, WithoutWantedSetEveryBuiltTypeIsDecoded) {
    Bytes bytes = fixedPacket(1012, 3) + fixedPacket(1005, 96);
    ByteBufferStream stream(bytes);
    const auto status = GamePacket::parse(stream, registry(), false, nullptr);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->toString(), "同步服务状态");
    EXPECT_EQ(stream.readerIndex(), 3);
    const auto created = GamePacket::parse(stream, registry(), false, nullptr);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(static_cast<const server::基本功能::角色创建成功&>(*created).角色描述->size(), 94u);
}

TEST(Framing, TypeSentInTheClearIsDecodedAsItCame) {
    Bytes bytes = variablePacket(1002, 7);
    bytes[4] = 0x41;
    bytes[5] = 0x42;
    bytes[6] = 0x43;
    const Framed framed = frame(bytes, false, nullptr);
    ASSERT_EQ(framed.kind, Framed::Packet);
    EXPECT_EQ(framed.position, 7);
    const auto& login = static_cast<const server::登陆网关::账号成功登陆&>(*framed.packet);
    ASSERT_TRUE(login.协议数据);
    EXPECT_EQ(*login.协议数据, (ByteArray{0x41, 0x42, 0x43}));
}

TEST(Framing, LengthFieldBelowFourIsMalformedAndConsumesTheHeader) {
    for (int length : {0, 1, 3}) {
        SCOPED_TRACE(length);
        Bytes bytes = variablePacket(14, length) + fixedPacket(9, 14);
        ByteBufferStream stream(bytes);
        EXPECT_THROW(GamePacket::parse(stream, registry(), false, &roleTypes), GamePacketException);
        EXPECT_EQ(stream.readerIndex(), 4);
    }
    Bytes four = variablePacket(14, 4);
    EXPECT_EQ(frame(four, false, &roleTypes).position, 4);
}

TEST(Framing, ScramblingStartsAtByteFour) {
    struct Case {
        std::size_t size;
        std::size_t firstChanged;
    };
    for (const Case c : {Case{2, 2}, Case{3, 3}, Case{4, 4}, Case{5, 4}, Case{9, 4}}) {
        Bytes bytes(c.size, 0x10);
        GamePacket::doEncript(bytes);
        for (std::size_t i = 0; i < c.size; ++i) {
            EXPECT_EQ(bytes[i], i < c.firstChanged ? 0x10 : scrambled(0x10))
                << "size " << c.size << " byte " << i;
        }
        GamePacket::doEncript(bytes);
        EXPECT_EQ(bytes, Bytes(c.size, 0x10));
    }
}

TEST(Packing, SettingsPacketIs128BytesScrambledFromByteFour) {
    for (const std::size_t textLength : {std::size_t{0}, std::size_t{5}, std::size_t{118}}) {
        SCOPED_TRACE(textLength);
        client::外置扩展::激活扩展设置 packet;
        packet.通用配置 = 0x0102;
        packet.职业配置 = -2;
        packet.额外数据 = std::string(textLength, 'z');
        Bytes bytes = packet.pack(registry());
        ASSERT_EQ(bytes.size(), 128u);
        GamePacket::doEncript(bytes);
        Bytes expected = header(11030) + Bytes{0x02, 0x01, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF};
        expected.resize(10 + textLength, 'z');
        expected.resize(128, 0);
        EXPECT_EQ(bytes, expected);
    }
}

TEST(Packing, FixedPacketsKeepBytesTwoAndThreeInTheClear) {
    client::基本功能::客户角色转动 turn;
    turn.转动方向 = 0x0201;
    turn.转动耗时 = 0x06050403;
    EXPECT_EQ(turn.pack(registry()),
              (Bytes{16, 0, 1, 2, scrambled(3), scrambled(4), scrambled(5), scrambled(6)}));

    client::登陆网关::客户账号登录 login;  // sent in the clear
    login.登录门票 = "t";
    const Bytes clear = login.pack(registry());
    ASSERT_EQ(clear.size(), 164u);
    EXPECT_EQ(clear[72], 't');
    EXPECT_EQ(clear[100], 0);
}

TEST(Packing, FixedPacketLongerThanTheWorkBufferComesOutWhole) {
    Bytes bytes = server::基本功能::同步击杀成就().pack(registry());
    ASSERT_EQ(bytes.size(), 774u);
    GamePacket::doEncript(bytes);
    EXPECT_EQ(bytes, fixedPacket(21, 774));
}

TEST(Packing, VariablePacketCarriesItsLength) {
    const Bytes empty = server::交易相关::同步出售信息().pack(registry());
    EXPECT_EQ(empty, (Bytes{661 & 0xFF, 661 >> 8, 4, 0}));

    client::基本功能::上传游戏设置 settings;  // bytes at 2 take the length field's place
    settings.字节描述 = ByteArray{9, 9, 1, 2, 3};
    Bytes bytes = settings.pack(registry());
    GamePacket::doEncript(bytes);
    EXPECT_EQ(bytes, (Bytes{137, 0, 7, 0, 1, 2, 3}));
}

TEST(Packing, FailedFieldIsReportedAndLeftOut) {
    server::师徒功能::恭喜徒弟升级 packet;  // 祝贺等级 int at 6 of a 7-byte packet
    packet.祝贺等级 = 0x44332211;
    testing::internal::CaptureStdout();
    Bytes bytes = packet.pack(registry());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "");  // the work buffer has room; the cut is the length
    ASSERT_EQ(bytes.size(), 7u);
    EXPECT_EQ(bytes[6], scrambled(0x11));

    client::外置扩展::激活扩展设置 settings;
    settings.额外数据 = std::string(119, 'z');
    testing::internal::CaptureStdout();
    bytes = settings.pack(registry());
    const auto lines = printedLines(testing::internal::GetCapturedStdout());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(
        lines[0],
        "Reflect Packet Field Failed:class com.kelto.protocol.packet4client.外置扩展.激活扩展设置");
    EXPECT_NE(lines[1].find("OverflowError"), std::string::npos) << lines[1];
    GamePacket::doEncript(bytes);
    EXPECT_EQ(Bytes(bytes.begin() + 10, bytes.end()), Bytes(118, 0));
}

TEST(Unpacking, FieldsPastTheEndFailOneByOneAndKeepTheirValues) {
    using server::测试样例::样例定长;
    const std::string sample = 样例定长::keltoType.qualifiedName();
    const ByteBufferStreamFactory samples(
        [&](std::string_view name) -> std::optional<std::string> {
            if (name == "/game-packets.txt")
                return sample;
            return ByteBufferStreamFactory::builtInResource(name);
        },
        [](std::string_view name) -> const TypeEntry* {
            static const TypeEntry entry{.packet = &样例定长::keltoType};
            return name == 样例定长::keltoType.qualifiedName() ? &entry : findBuiltInType(name);
        });
    // Number, 编号 = 5, then the packet ends inside 坐标.
    Bytes bytes{0x61, 0xEA, 5, 0, 0, 0, 0x30, 0};
    GamePacket::doEncript(bytes);
    样例定长 packet;
    testing::internal::CaptureStdout();
    packet.unpack(bytes, samples);
    const auto lines = printedLines(testing::internal::GetCapturedStdout());
    EXPECT_EQ(packet.编号, 5);
    EXPECT_EQ(packet.坐标, nullptr);
    EXPECT_EQ(packet.折扣, 10000);
    EXPECT_FALSE(packet.名字.has_value());
    int failures = 0;
    for (const auto& line : lines) {
        if (line == "Reflect Packet Field Failed:class " + sample)
            ++failures;
    }
    EXPECT_EQ(failures, 4);  // 坐标, 折扣, 名字 and 备注 each
}

TEST(Unpacking, ChatTextsFollowEachOther) {
    Bytes bytes = header(541);
    bytes.resize(20, 0);
    for (const char b : {'a', 'b', 'c', '\0', 'n', 'a', 'm', '\0'})
        bytes.push_back(static_cast<std::uint8_t>(b));
    bytes[2] = static_cast<std::uint8_t>(bytes.size());
    GamePacket::doEncript(bytes);
    const Framed framed = frame(bytes, false, nullptr);
    ASSERT_EQ(framed.kind, Framed::Packet);
    const auto& chat = static_cast<const server::社交功能::接收聊天消息&>(*framed.packet);
    EXPECT_EQ(chat.聊天内容, "abc");
    EXPECT_EQ(chat.玩家名字, "nam");
}

TEST(Unpacking, TwoFieldsAtOnePositionHoldOneValue) {
    server::任务相关::同步成就积累 packet;
    Bytes bytes = fixedPacket(221, 10);
    bytes[2] = 0x2A;
    GamePacket::doEncript(bytes);
    packet.unpack(bytes, registry());
    EXPECT_EQ(packet.积累类型, 0x2A);
    EXPECT_EQ(packet.积累数量, 0x2A);
}

TEST(Unpacking, WithoutWritersEveryEncodedFieldIsReported) {
    testing::internal::CaptureStdout();
    const ByteBufferStreamFactory noWriters(
        [](std::string_view name) -> std::optional<std::string> {
            if (name == "/delegate-writers.txt")
                return std::nullopt;
            return ByteBufferStreamFactory::builtInResource(name);
        },
        &findBuiltInType);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    client::外置扩展::激活扩展设置 settings;
    testing::internal::CaptureStdout();
    const Bytes bytes = settings.pack(noWriters);
    int failures = 0;
    for (const auto& line : printedLines(testing::internal::GetCapturedStdout())) {
        failures += line.starts_with("Reflect Packet Field Failed:") ? 1 : 0;
    }
    EXPECT_EQ(failures, 3);
    EXPECT_EQ(bytes.size(), 128u);
}

}  // namespace
}  // namespace com::kelto::protocol
