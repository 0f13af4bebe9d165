#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "starter/codec/ByteBufferStream.h"
#include "starter/codec/ByteBufferStreamFactory.h"

namespace com::kelto::starter {
namespace {

using namespace protocol;
using Bytes = std::vector<std::uint8_t>;

TEST(Stream, ReadsLittleEndianValues) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::function<std::int64_t(PacketStream&)> read;
        std::int64_t expected;
        int consumed;
    };
    const auto readShort = [](PacketStream& s) -> std::int64_t { return s.readShort(); };
    const auto readBoolean = [](PacketStream& s) -> std::int64_t { return s.readBoolean(); };
    const std::vector<Case> cases = {
        {"short 34 12", {0x34, 0x12}, readShort, 0x1234, 2},
        {"short FF FF", {0xFF, 0xFF}, readShort, -1, 2},
        {"int FE FF FF FF",
         {0xFE, 0xFF, 0xFF, 0xFF},
         [](PacketStream& s) { return std::int64_t{s.readInt()}; },
         -2,
         4},
        {"long",
         {1, 2, 3, 4, 5, 6, 7, 0x80},
         [](PacketStream& s) { return s.readLong(); },
         static_cast<std::int64_t>(0x8007060504030201ULL),
         8},
        {"byte FF", {0xFF}, [](PacketStream& s) -> std::int64_t { return s.readByte(); }, -1, 1},
        {"boolean 01", {0x01}, readBoolean, 1, 1},
        {"boolean 7F", {0x7F}, readBoolean, 1, 1},
        {"boolean 00", {0x00}, readBoolean, 0, 1},
        {"boolean 80", {0x80}, readBoolean, 0, 1},
        {"boolean FF", {0xFF}, readBoolean, 0, 1},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        ByteBufferStream stream(std::span(c.bytes));
        EXPECT_EQ(c.read(stream), c.expected);
        EXPECT_EQ(stream.readerIndex(), c.consumed);
    }
}

TEST(Stream, WritesAreLittleEndianAndLandInTheWrappedBytes) {
    Bytes bytes(15);
    ByteBufferStream stream(bytes);
    stream.writeShort(0x1234);
    stream.writeInt(-2);
    stream.writeLong(0x0102030405060708LL);
    stream.writeBoolean(true);
    EXPECT_EQ(bytes, (Bytes{0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 8, 7, 6, 5, 4, 3, 2, 1, 1}));
}

// Every failure leaves position, limit, mark and bytes as they were.
template <typename Kind>
void expectKind(const std::function<void()>& rethrow) {
    EXPECT_THROW(rethrow(), Kind);
}

TEST(Stream, EveryFailureIsItsOwnKindAndChangesNothing) {
    struct Case {
        const char* name;
        int size;
        int position;
        bool mark;
        std::function<void(ByteBufferStream&)> fail;
        std::function<void(const std::function<void()>&)> check;
    };
    const std::vector<Case> cases = {
        {"readByte at the end", 4, 4, true, [](auto& s) { s.readByte(); },
         expectKind<UnderflowError>},
        {"readShort with one left", 4, 3, true, [](auto& s) { s.readShort(); },
         expectKind<UnderflowError>},
        {"readInt with three left", 4, 1, true, [](auto& s) { s.readInt(); },
         expectKind<UnderflowError>},
        {"readLong with seven left", 8, 1, false, [](auto& s) { s.readLong(); },
         expectKind<UnderflowError>},
        {"readBytes one more than left", 6, 2, true,
         [](auto& s) {
             Bytes target(10);
             s.readBytes(target, 0, 5);
         },
         expectKind<UnderflowError>},
        {"readBytes outside its target", 6, 2, true,
         [](auto& s) {
             Bytes target(2);
             s.readBytes(target, 1, 2);
         },
         expectKind<IndexRangeError>},
        {"readBytes negative offset", 6, 2, true,
         [](auto& s) {
             Bytes target(2);
             s.readBytes(target, -1, 1);
         },
         expectKind<IndexRangeError>},
        {"writeInt at 126 of 128", 128, 126, true, [](auto& s) { s.writeInt(-1); },
         expectKind<OverflowError>},
        {"writeLong with 7 of room", 8, 1, false, [](auto& s) { s.writeLong(-1); },
         expectKind<OverflowError>},
        {"writeBytes that do not all fit", 8, 5, true,
         [](auto& s) {
             s.writeBytes(Bytes{1, 2, 3, 4});
         },
         expectKind<OverflowError>},
        {"writeByte at the end", 3, 3, true, [](auto& s) { s.writeByte(1); },
         expectKind<OverflowError>},
        {"readerIndex past the limit", 8, 4, true, [](auto& s) { s.readerIndex(9); },
         expectKind<InvalidPositionError>},
        {"readerIndex below 0", 8, 4, true, [](auto& s) { s.readerIndex(-1); },
         expectKind<InvalidPositionError>},
        {"writerIndex past the limit", 8, 4, true, [](auto& s) { s.writerIndex(9); },
         expectKind<InvalidPositionError>},
        {"reset without a mark", 8, 4, false, [](auto& s) { s.resetReaderIndex(); },
         expectKind<InvalidMarkError>},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes(static_cast<std::size_t>(c.size));
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
        ByteBufferStream stream(bytes);
        stream.readerIndex(c.mark ? 1 : 0);
        if (c.mark)
            stream.markReaderIndex();
        stream.readerIndex(c.position);
        const Bytes before = bytes;

        c.check([&] { c.fail(stream); });

        EXPECT_EQ(stream.readerIndex(), c.position);
        EXPECT_EQ(stream.limit(), c.size);
        EXPECT_EQ(bytes, before);
        if (c.mark) {
            stream.resetReaderIndex();
            EXPECT_EQ(stream.readerIndex(), 1);
        } else {
            EXPECT_THROW(stream.resetReaderIndex(), InvalidMarkError);
        }
    }
}

TEST(Stream, FailureKindsShareOneBase) {
    Bytes empty;
    ByteBufferStream stream(empty);
    EXPECT_THROW(stream.readByte(), StreamError);
    EXPECT_THROW(stream.resetReaderIndex(), StreamError);
}

TEST(Stream, MovingBelowTheMarkDropsIt) {
    Bytes bytes(10);
    ByteBufferStream stream(bytes);
    stream.readerIndex(5);
    stream.markReaderIndex();
    stream.readerIndex(7);
    stream.resetReaderIndex();
    EXPECT_EQ(stream.readerIndex(), 5);

    stream.readerIndex(3);
    EXPECT_THROW(stream.resetReaderIndex(), InvalidMarkError);
    EXPECT_EQ(stream.readerIndex(), 3);
}

TEST(Stream, PositionMayReachTheLimit) {
    Bytes bytes(6);
    ByteBufferStream stream(bytes);
    stream.readerIndex(6);
    EXPECT_EQ(stream.readableBytes(), 0);
    EXPECT_FALSE(stream.isReadable());
    stream.readerIndex(5);
    EXPECT_TRUE(stream.isReadable());
}

TEST(StreamFactory, WorkBufferIs128ZeroBytes) {
    const auto stream = ByteBufferStreamFactory::INSTANCE->newInstance();
    EXPECT_EQ(stream->readerIndex(), 0);
    EXPECT_EQ(stream->readableBytes(), 128);
    EXPECT_THROW(stream->resetReaderIndex(), InvalidMarkError);
    Bytes all(128, 0xEE);
    stream->readBytes(all, 0, 128);
    EXPECT_EQ(all, Bytes(128, 0));
}

TEST(StreamFactory, WriteShortFillsTheWorkBufferToItsEnd) {
    const auto stream = ByteBufferStreamFactory::INSTANCE->newInstance();
    stream->writerIndex(126);
    stream->writeShort(7);
    EXPECT_EQ(stream->readerIndex(), 128);
}

TEST(StreamFactory, FlipTurnsWrittenBytesIntoReadableOnes) {
    const auto stream = ByteBufferStreamFactory::INSTANCE->newInstance();
    stream->writeBytes(Bytes(10, 1));
    stream->markReaderIndex();
    stream->flip();
    EXPECT_EQ(stream->readerIndex(), 0);
    EXPECT_EQ(stream->readableBytes(), 10);
    EXPECT_THROW(stream->resetReaderIndex(), InvalidMarkError);
}

TEST(StreamFactory, StreamOverBytesUsesThemInPlace) {
    Bytes bytes{1, 2, 3};
    const auto stream = ByteBufferStreamFactory::INSTANCE->newInstance(bytes);
    EXPECT_EQ(stream->readableBytes(), 3);
    stream->writerIndex(1);
    stream->writeByte(9);
    EXPECT_EQ(bytes, (Bytes{1, 9, 3}));

    Bytes empty;
    const auto none = ByteBufferStreamFactory::INSTANCE->newInstance(empty);
    EXPECT_EQ(none->readableBytes(), 0);
    EXPECT_THROW(none->readByte(), UnderflowError);
    EXPECT_THROW(none->readShort(), UnderflowError);
    EXPECT_THROW(none->readInt(), UnderflowError);
    EXPECT_THROW(none->readLong(), UnderflowError);
    EXPECT_THROW(none->readBoolean(), UnderflowError);
}

}  // namespace
}  // namespace com::kelto::starter
