#pragma once

#include "protocol/DelegateReader.h"

// The eight field readers. Each declares the object form of its value type.
namespace com::kelto::protocol::reader {

class BooleanReader final : public DelegateReader {
public:
    ValueType valueType() const override { return ValueType::object(ValueKind::Boolean); }
    FieldValue read(PacketStream& stream, const PacketFieldInfo& fieldInfo) const override;
};

class ByteReader final : public DelegateReader {
public:
    ValueType valueType() const override { return ValueType::object(ValueKind::Byte); }
    FieldValue read(PacketStream& stream, const PacketFieldInfo& fieldInfo) const override;
};

// 2 bytes, or 1 zero-extended when unsigned.
class ShortReader final : public DelegateReader {
public:
    ValueType valueType() const override { return ValueType::object(ValueKind::Short); }
    FieldValue read(PacketStream& stream, const PacketFieldInfo& fieldInfo) const override;
};

// 4 bytes, or 2 zero-extended when unsigned.
class IntegerReader final : public DelegateReader {
public:
    ValueType valueType() const override { return ValueType::object(ValueKind::Integer); }
    FieldValue read(PacketStream& stream, const PacketFieldInfo& fieldInfo) const override;
};

// 8 bytes, or 4 zero-extended when unsigned.
class LongReader final : public DelegateReader {
public:
    ValueType valueType() const override { return ValueType::object(ValueKind::Long); }
    FieldValue read(PacketStream& stream, const PacketFieldInfo& fieldInfo) const override;
};

// Two unsigned 16-bit wire coordinates (Y first when reversed), each turned into the cell
// (v + 16) / 32 rounded half up, which is v / 32 + 1.
class PointReader final : public DelegateReader {
public:
    ValueType valueType() const override { return ValueType::object(ValueKind::Point); }
    FieldValue read(PacketStream& stream, const PacketFieldInfo& fieldInfo) const override;
    static std::int32_t toMatrix(std::uint16_t wire);
};

// Raw: the rest of the packet. Otherwise no value when fewer than 2 bytes are left; then
// `length` bytes, or for length 0 a signed 16-bit total (4 more than the bytes that follow).
class ByteArrayReader final : public DelegateReader {
public:
    ValueType valueType() const override { return ValueType::object(ValueKind::ByteArray); }
    FieldValue read(PacketStream& stream, const PacketFieldInfo& fieldInfo) const override;
};

// A fixed field of `length` bytes ended early by a 0 byte, or for length 0 a text up to and
// including its 0 byte. UTF-8; malformed sequences become U+FFFD.
class StringReader final : public DelegateReader {
public:
    ValueType valueType() const override { return ValueType::object(ValueKind::String); }
    FieldValue read(PacketStream& stream, const PacketFieldInfo& fieldInfo) const override;
};

}  // namespace com::kelto::protocol::reader
