#include "protocol/reader/Readers.h"

#include <cmath>

#include "protocol/Utf8.h"

namespace com::kelto::protocol::reader {
namespace {

void seek(PacketStream& stream, const PacketFieldInfo& fieldInfo) {
    if (fieldInfo.position > 0) {
        stream.readerIndex(fieldInfo.position);
    }
}

}  // namespace

FieldValue BooleanReader::read(PacketStream& stream, const PacketFieldInfo& fieldInfo) const {
    seek(stream, fieldInfo);
    return stream.readBoolean();
}

FieldValue ByteReader::read(PacketStream& stream, const PacketFieldInfo& fieldInfo) const {
    seek(stream, fieldInfo);
    return stream.readByte();
}

FieldValue ShortReader::read(PacketStream& stream, const PacketFieldInfo& fieldInfo) const {
    seek(stream, fieldInfo);
    if (fieldInfo.unsigned_) {
        return static_cast<std::int16_t>(static_cast<std::uint8_t>(stream.readByte()));
    }
    return stream.readShort();
}

FieldValue IntegerReader::read(PacketStream& stream, const PacketFieldInfo& fieldInfo) const {
    seek(stream, fieldInfo);
    if (fieldInfo.unsigned_) {
        return static_cast<std::int32_t>(static_cast<std::uint16_t>(stream.readShort()));
    }
    return stream.readInt();
}

FieldValue LongReader::read(PacketStream& stream, const PacketFieldInfo& fieldInfo) const {
    seek(stream, fieldInfo);
    if (fieldInfo.unsigned_) {
        return static_cast<std::int64_t>(static_cast<std::uint32_t>(stream.readInt()));
    }
    return stream.readLong();
}

std::int32_t PointReader::toMatrix(std::uint16_t wire) {
    return static_cast<std::int32_t>(std::floor((wire + 16) / 32.0f + 0.5f));
}

FieldValue PointReader::read(PacketStream& stream, const PacketFieldInfo& fieldInfo) const {
    seek(stream, fieldInfo);
    const auto a = toMatrix(static_cast<std::uint16_t>(stream.readShort()));
    const auto b = toMatrix(static_cast<std::uint16_t>(stream.readShort()));
    return fieldInfo.reverse ? Point::get(b, a) : Point::get(a, b);
}

FieldValue ByteArrayReader::read(PacketStream& stream, const PacketFieldInfo& fieldInfo) const {
    seek(stream, fieldInfo);
    if (fieldInfo.raw) {
        ByteArray rest(static_cast<std::size_t>(stream.readableBytes()));
        stream.readBytes(rest, 0, static_cast<int>(rest.size()));
        return rest;
    }
    if (stream.readableBytes() < 2) {
        return std::monostate{};
    }
    int count = fieldInfo.length;
    if (count == 0) {
        count = stream.readShort() - 4;
    }
    if (count < 1) {
        return ByteArray{};
    }
    ByteArray bytes(static_cast<std::size_t>(count));
    stream.readBytes(bytes, 0, count);
    return bytes;
}

FieldValue StringReader::read(PacketStream& stream, const PacketFieldInfo& fieldInfo) const {
    seek(stream, fieldInfo);
    // A fixed field stops after `length` bytes; a terminated text only at its 0 byte, and
    // running out of bytes before either is the stream's underflow.
    const bool fixed = fieldInfo.length > 0;
    ByteArray bytes;
    while (!fixed || static_cast<int>(bytes.size()) < fieldInfo.length) {
        const auto byte = static_cast<std::uint8_t>(stream.readByte());
        if (byte == 0) {
            break;
        }
        bytes.push_back(byte);
    }
    return decodeUtf8(bytes);
}

}  // namespace com::kelto::protocol::reader
