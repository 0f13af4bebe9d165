#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace com::kelto::protocol {

// Failures of a stream operation. Each kind is its own type; a failed operation leaves
// position, limit, mark and bytes as they were.
class StreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A read needs more bytes than remain before the limit.
class UnderflowError : public StreamError {
public:
    using StreamError::StreamError;
};
// A write needs more room than remains before the limit.
class OverflowError : public StreamError {
public:
    using StreamError::StreamError;
};
// A position below 0 or past the limit.
class InvalidPositionError : public StreamError {
public:
    using StreamError::StreamError;
};
// A reset without a mark.
class InvalidMarkError : public StreamError {
public:
    using StreamError::StreamError;
};
// An offset and count outside the target array.
class IndexRangeError : public StreamError {
public:
    using StreamError::StreamError;
};

// The byte cursor of the codec: little-endian reads and writes at one shared position.
// Not for use by two threads at once; every stream serves one operation on one thread.
class PacketStream {
public:
    virtual ~PacketStream() = default;

    virtual std::int8_t readByte() = 0;    // throws UnderflowError
    virtual bool readBoolean() = 0;        // the byte taken as signed is above 0; UnderflowError
    virtual std::int16_t readShort() = 0;  // throws UnderflowError
    virtual std::int32_t readInt() = 0;    // throws UnderflowError
    virtual std::int64_t readLong() = 0;   // throws UnderflowError
    // Copies `count` bytes into target[offset...]; throws IndexRangeError, UnderflowError.
    virtual void readBytes(std::span<std::uint8_t> target, int offset, int count) = 0;

    virtual void writeByte(std::int8_t value) = 0;    // throws OverflowError
    virtual void writeBoolean(bool value) = 0;        // 1 or 0; throws OverflowError
    virtual void writeShort(std::int16_t value) = 0;  // throws OverflowError
    virtual void writeInt(std::int32_t value) = 0;    // throws OverflowError
    virtual void writeLong(std::int64_t value) = 0;   // throws OverflowError
    // All of `bytes`, no length prefix; throws OverflowError when they do not all fit.
    virtual void writeBytes(std::span<const std::uint8_t> bytes) = 0;

    virtual int readerIndex() const = 0;  // the position
    // Both set the one position and drop a mark above it; throw InvalidPositionError.
    virtual void readerIndex(int index) = 0;
    virtual void writerIndex(int index) = 0;
    virtual int readableBytes() const = 0;  // limit - position
    virtual bool isReadable() const = 0;    // at least one byte left
    virtual void markReaderIndex() = 0;
    virtual void resetReaderIndex() = 0;  // back to the mark; throws InvalidMarkError
    virtual void flip() = 0;              // limit = position, position = 0, no mark
    virtual void close() = 0;             // nothing to release
};

}  // namespace com::kelto::protocol
