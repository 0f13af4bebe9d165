#include "starter/codec/ByteBufferStream.h"

#include <cstring>
#include <string>
#include <type_traits>

namespace com::kelto::starter {

using namespace protocol;

ByteBufferStream::ByteBufferStream(std::span<std::uint8_t> bytes)
    : bytes_(bytes), limit_(static_cast<int>(bytes.size())) {}

ByteBufferStream::ByteBufferStream(Owned, std::vector<std::uint8_t> bytes)
    : owned_(std::move(bytes)), bytes_(owned_), limit_(static_cast<int>(owned_.size())) {}

ByteBufferStream ByteBufferStream::zeroed(int capacity) {
    return ByteBufferStream(Owned{}, std::vector<std::uint8_t>(static_cast<std::size_t>(capacity)));
}

void ByteBufferStream::setPosition(int index) {
    if (index < 0 || index > limit_) {
        throw InvalidPositionError("position " + std::to_string(index) + " outside 0.." +
                                   std::to_string(limit_));
    }
    position_ = index;
    if (mark_ && *mark_ > index) {
        mark_.reset();
    }
}

void ByteBufferStream::resetReaderIndex() {
    if (!mark_) {
        throw InvalidMarkError("no mark");
    }
    position_ = *mark_;
}

void ByteBufferStream::flip() {
    limit_ = position_;
    position_ = 0;
    mark_.reset();
}

std::uint8_t* ByteBufferStream::takeForRead(int count) {
    if (count > readableBytes()) {
        throw UnderflowError(std::to_string(count) + " bytes wanted at " +
                             std::to_string(position_) + ", " + std::to_string(readableBytes()) +
                             " left");
    }
    std::uint8_t* at = bytes_.data() + position_;
    position_ += count;
    return at;
}

std::uint8_t* ByteBufferStream::takeForWrite(int count) {
    if (count > limit_ - position_) {
        throw OverflowError(std::to_string(count) + " bytes to write at " +
                            std::to_string(position_) + ", room for " +
                            std::to_string(limit_ - position_));
    }
    std::uint8_t* at = bytes_.data() + position_;
    position_ += count;
    return at;
}

template <typename T>
T ByteBufferStream::readLittleEndian() {
    const std::uint8_t* at = takeForRead(sizeof(T));
    std::make_unsigned_t<T> value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        value |= static_cast<std::make_unsigned_t<T>>(at[i]) << (8 * i);
    }
    return static_cast<T>(value);
}

template <typename T>
void ByteBufferStream::writeLittleEndian(T value) {
    std::uint8_t* at = takeForWrite(sizeof(T));
    const auto bits = static_cast<std::make_unsigned_t<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
}

std::int8_t ByteBufferStream::readByte() {
    return readLittleEndian<std::int8_t>();
}
bool ByteBufferStream::readBoolean() {
    return readByte() > 0;
}
std::int16_t ByteBufferStream::readShort() {
    return readLittleEndian<std::int16_t>();
}
std::int32_t ByteBufferStream::readInt() {
    return readLittleEndian<std::int32_t>();
}
std::int64_t ByteBufferStream::readLong() {
    return readLittleEndian<std::int64_t>();
}

void ByteBufferStream::readBytes(std::span<std::uint8_t> target, int offset, int count) {
    if (offset < 0 || count < 0 ||
        static_cast<std::size_t>(offset) + static_cast<std::size_t>(count) > target.size()) {
        throw IndexRangeError("offset " + std::to_string(offset) + " and count " +
                              std::to_string(count) + " outside an array of " +
                              std::to_string(target.size()));
    }
    const std::uint8_t* from = takeForRead(count);
    if (count > 0) {
        std::memcpy(target.data() + offset, from, static_cast<std::size_t>(count));
    }
}

void ByteBufferStream::writeByte(std::int8_t value) {
    writeLittleEndian(value);
}
void ByteBufferStream::writeBoolean(bool value) {
    writeByte(value ? 1 : 0);
}
void ByteBufferStream::writeShort(std::int16_t value) {
    writeLittleEndian(value);
}
void ByteBufferStream::writeInt(std::int32_t value) {
    writeLittleEndian(value);
}
void ByteBufferStream::writeLong(std::int64_t value) {
    writeLittleEndian(value);
}

void ByteBufferStream::writeBytes(std::span<const std::uint8_t> bytes) {
    std::uint8_t* to = takeForWrite(static_cast<int>(bytes.size()));
    if (!bytes.empty()) {
        std::memcpy(to, bytes.data(), bytes.size());
    }
}

}  // namespace com::kelto::starter
