#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "protocol/PacketStream.h"

namespace com::kelto::starter {

// The codec's stream: a little-endian cursor over a byte array that it does not copy.
// Invariant: 0 <= position <= limit <= capacity, and a mark is never above the position.
class ByteBufferStream final : public protocol::PacketStream {
public:
    // Over `bytes` themselves: writes land in them. Position 0, limit their length.
    explicit ByteBufferStream(std::span<std::uint8_t> bytes);
    // Over an array of its own of `capacity` zero bytes.
    static ByteBufferStream zeroed(int capacity);

    ByteBufferStream(ByteBufferStream&&) noexcept = default;
    ByteBufferStream& operator=(ByteBufferStream&&) noexcept = default;

    std::int8_t readByte() override;
    bool readBoolean() override;
    std::int16_t readShort() override;
    std::int32_t readInt() override;
    std::int64_t readLong() override;
    void readBytes(std::span<std::uint8_t> target, int offset, int count) override;

    void writeByte(std::int8_t value) override;
    void writeBoolean(bool value) override;
    void writeShort(std::int16_t value) override;
    void writeInt(std::int32_t value) override;
    void writeLong(std::int64_t value) override;
    void writeBytes(std::span<const std::uint8_t> bytes) override;

    int readerIndex() const override { return position_; }
    void readerIndex(int index) override { setPosition(index); }
    void writerIndex(int index) override { setPosition(index); }
    int readableBytes() const override { return limit_ - position_; }
    bool isReadable() const override { return position_ < limit_; }
    void markReaderIndex() override { mark_ = position_; }
    void resetReaderIndex() override;
    void flip() override;
    void close() override {}

    int limit() const { return limit_; }
    int capacity() const { return static_cast<int>(bytes_.size()); }

private:
    struct Owned {};
    ByteBufferStream(Owned, std::vector<std::uint8_t> bytes);

    void setPosition(int index);
    // The next `count` bytes, after checking they are there; the position moves past them.
    std::uint8_t* takeForRead(int count);
    std::uint8_t* takeForWrite(int count);
    template <typename T>
    T readLittleEndian();
    template <typename T>
    void writeLittleEndian(T value);

    std::vector<std::uint8_t> owned_;  // empty unless the stream made its own array
    std::span<std::uint8_t> bytes_;
    int position_ = 0;
    int limit_ = 0;
    std::optional<int> mark_;
};

}  // namespace com::kelto::starter
