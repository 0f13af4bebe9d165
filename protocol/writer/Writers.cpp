#include "protocol/writer/Writers.h"

#include <vector>

namespace com::kelto::protocol::writer {
namespace {

void seek(PacketStream& stream, const PacketFieldInfo& fieldInfo) {
    if (fieldInfo.position > 0) {
        stream.writerIndex(fieldInfo.position);
    }
}

// The value of a writer's own kind; nullptr for no value. Any other kind fails before the
// stream is touched.
template <typename T>
const T* valueOf(const FieldValue& value) {
    if (std::holds_alternative<std::monostate>(value)) {
        return nullptr;
    }
    if (const T* held = std::get_if<T>(&value)) {
        return held;
    }
    throw FieldTypeError("value of another kind for this writer");
}

// The five plain writers move to their field first and fail after that without a value.
template <typename T>
T required(PacketStream& stream, const PacketFieldInfo& fieldInfo, const FieldValue& value) {
    const T* held = valueOf<T>(value);
    seek(stream, fieldInfo);
    if (held == nullptr) {
        throw MissingValueError("no value for a plain field");
    }
    return *held;
}

}  // namespace

void BooleanWriter::write(PacketStream& stream, const PacketFieldInfo& fieldInfo,
                          const FieldValue& value) const {
    stream.writeBoolean(required<bool>(stream, fieldInfo, value));
}

void ByteWriter::write(PacketStream& stream, const PacketFieldInfo& fieldInfo,
                       const FieldValue& value) const {
    stream.writeByte(required<std::int8_t>(stream, fieldInfo, value));
}

void ShortWriter::write(PacketStream& stream, const PacketFieldInfo& fieldInfo,
                        const FieldValue& value) const {
    const auto v = required<std::int16_t>(stream, fieldInfo, value);
    if (fieldInfo.unsigned_) {
        stream.writeByte(static_cast<std::int8_t>(v));
    } else {
        stream.writeShort(v);
    }
}

void IntegerWriter::write(PacketStream& stream, const PacketFieldInfo& fieldInfo,
                          const FieldValue& value) const {
    const auto v = required<std::int32_t>(stream, fieldInfo, value);
    if (fieldInfo.unsigned_) {
        stream.writeShort(static_cast<std::int16_t>(v));
    } else {
        stream.writeInt(v);
    }
}

void LongWriter::write(PacketStream& stream, const PacketFieldInfo& fieldInfo,
                       const FieldValue& value) const {
    const auto v = required<std::int64_t>(stream, fieldInfo, value);
    if (fieldInfo.unsigned_) {
        stream.writeInt(static_cast<std::int32_t>(v));
    } else {
        stream.writeLong(v);
    }
}

std::uint16_t PointWriter::fromMatrix(std::int32_t cell) {
    return static_cast<std::uint16_t>(32u * static_cast<std::uint32_t>(cell) - 16u);
}

void PointWriter::write(PacketStream& stream, const PacketFieldInfo& fieldInfo,
                        const FieldValue& value) const {
    const PointRef* point = valueOf<PointRef>(value);
    if (point == nullptr) {
        return;
    }
    seek(stream, fieldInfo);
    const auto x = fromMatrix((*point)->X);
    const auto y = fromMatrix((*point)->Y);
    const auto first = fieldInfo.reverse ? y : x;
    const auto second = fieldInfo.reverse ? x : y;
    // One four-byte write, so that a field that does not fit leaves nothing behind.
    stream.writeInt(static_cast<std::int32_t>(first | static_cast<std::uint32_t>(second) << 16));
}

void ByteArrayWriter::write(PacketStream& stream, const PacketFieldInfo& fieldInfo,
                            const FieldValue& value) const {
    const ByteArray* bytes = valueOf<ByteArray>(value);
    if (bytes == nullptr) {
        return;
    }
    seek(stream, fieldInfo);
    stream.writeBytes(*bytes);
}

void StringWriter::write(PacketStream& stream, const PacketFieldInfo& fieldInfo,
                         const FieldValue& value) const {
    const std::string* text = valueOf<std::string>(value);
    if (text == nullptr) {
        return;
    }
    seek(stream, fieldInfo);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text->data());
    if (fieldInfo.length != 0) {
        stream.writeBytes({bytes, text->size()});
        return;
    }
    // The text and its closing 00 in one write: a text that fits without its 00 leaves nothing
    // behind, or the packet would carry a text with no end.
    std::vector<std::uint8_t> terminated(bytes, bytes + text->size());
    terminated.push_back(0);
    stream.writeBytes(terminated);
}

}  // namespace com::kelto::protocol::writer
