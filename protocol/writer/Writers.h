#pragma once

#include "protocol/DelegateWriter.h"

// The eight field writers. Each declares the object form of its value type.
namespace com::kelto::protocol::writer {

// 01 for true, 00 for false.
class BooleanWriter final : public DelegateWriter {
public:
    ValueType valueType() const override { return ValueType::object(ValueKind::Boolean); }
    void write(PacketStream& stream, const PacketFieldInfo& fieldInfo,
               const FieldValue& value) const override;
};

class ByteWriter final : public DelegateWriter {
public:
    ValueType valueType() const override { return ValueType::object(ValueKind::Byte); }
    void write(PacketStream& stream, const PacketFieldInfo& fieldInfo,
               const FieldValue& value) const override;
};

// 2 bytes, or the low 8 bits when unsigned.
class ShortWriter final : public DelegateWriter {
public:
    ValueType valueType() const override { return ValueType::object(ValueKind::Short); }
    void write(PacketStream& stream, const PacketFieldInfo& fieldInfo,
               const FieldValue& value) const override;
};

// 4 bytes, or the low 16 bits when unsigned.
class IntegerWriter final : public DelegateWriter {
public:
    ValueType valueType() const override { return ValueType::object(ValueKind::Integer); }
    void write(PacketStream& stream, const PacketFieldInfo& fieldInfo,
               const FieldValue& value) const override;
};

// 8 bytes, or the low 32 bits when unsigned.
class LongWriter final : public DelegateWriter {
public:
    ValueType valueType() const override { return ValueType::object(ValueKind::Long); }
    void write(PacketStream& stream, const PacketFieldInfo& fieldInfo,
               const FieldValue& value) const override;
};

// Each coordinate c as the 16-bit value 32c - 16, X first (Y first when reversed).
class PointWriter final : public DelegateWriter {
public:
    ValueType valueType() const override { return ValueType::object(ValueKind::Point); }
    void write(PacketStream& stream, const PacketFieldInfo& fieldInfo,
               const FieldValue& value) const override;
    static std::uint16_t fromMatrix(std::int32_t cell);
};

// Every byte of the array: no prefix, no filler, no cut.
class ByteArrayWriter final : public DelegateWriter {
public:
    ValueType valueType() const override { return ValueType::object(ValueKind::ByteArray); }
    void write(PacketStream& stream, const PacketFieldInfo& fieldInfo,
               const FieldValue& value) const override;
};

// The text's UTF-8 bytes, and a 00 after them when `length` is 0; a fixed field is neither
// padded nor cut.
class StringWriter final : public DelegateWriter {
public:
    ValueType valueType() const override { return ValueType::object(ValueKind::String); }
    void write(PacketStream& stream, const PacketFieldInfo& fieldInfo,
               const FieldValue& value) const override;
};

}  // namespace com::kelto::protocol::writer
