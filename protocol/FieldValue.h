#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "protocol/Point.h"

namespace com::kelto::protocol {

using ByteArray = std::vector<std::uint8_t>;

// The C++ types of the eight kinds of wire field. A byte array, a text and a Point may
// hold no value; the numeric kinds and boolean always hold one.
using Bytes = std::optional<ByteArray>;
using Text = std::optional<std::string>;

// What a codec takes and gives: one of the field kinds, or no value (std::monostate).
using FieldValue = std::variant<std::monostate, bool, std::int8_t, std::int16_t, std::int32_t,
                                std::int64_t, PointRef, ByteArray, std::string>;

enum class ValueKind : std::uint8_t {
    Boolean,
    Byte,
    Short,
    Integer,
    Long,
    Float,
    Double,
    Point,
    ByteArray,
    String,
};

// The key of the codec tables. The seven number-like kinds exist in two forms: the object
// form, which may be absent and is what a codec declares, and the plain form, which is what
// a wire field declares. Codecs are filed under both, so either lookup finds the same one.
struct ValueType {
    ValueKind kind;
    bool plain = false;

    static constexpr int COUNT = 17;  // 10 kinds in object form + 7 plain forms

    static constexpr ValueType object(ValueKind kind) { return {kind, false}; }
    static constexpr ValueType primitive(ValueKind kind) { return {kind, true}; }

    // Boolean ... Double have a plain form.
    constexpr bool hasPlainForm() const { return !plain && kind <= ValueKind::Double; }
    constexpr ValueType plainForm() const { return {kind, true}; }
    // A dense index below COUNT.
    constexpr int index() const {
        return plain ? 10 + static_cast<int>(kind) : static_cast<int>(kind);
    }

    friend constexpr bool operator==(ValueType, ValueType) = default;
};

// A value that the field cannot hold, or a codec handed a value of another kind.
class FieldTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How each kind of field turns into a FieldValue and back. Exists for the eight field
// types only, which is what rejects any other member type in a packet declaration.
template <typename T>
struct FieldTraits;

namespace detail {
template <typename T, ValueKind Kind>
struct PlainField {
    static constexpr ValueType type = ValueType::primitive(Kind);
    static FieldValue toValue(T value) { return value; }
    static T fromValue(FieldValue&& value) {
        if (auto* held = std::get_if<T>(&value)) {
            return *held;
        }
        throw FieldTypeError(std::holds_alternative<std::monostate>(value)
                                 ? "no value for a plain field"
                                 : "value of another kind");
    }
};

template <typename T, typename Held, ValueKind Kind>
struct OptionalField {
    static constexpr ValueType type = ValueType::object(Kind);
    static FieldValue toValue(const T& value) {
        if (!value) {
            return std::monostate{};
        }
        return *value;
    }
    static T fromValue(FieldValue&& value) {
        if (auto* held = std::get_if<Held>(&value)) {
            return std::move(*held);
        }
        if (std::holds_alternative<std::monostate>(value)) {
            return T{};
        }
        throw FieldTypeError("value of another kind");
    }
};
}  // namespace detail

template <>
struct FieldTraits<bool> : detail::PlainField<bool, ValueKind::Boolean> {};
template <>
struct FieldTraits<std::int8_t> : detail::PlainField<std::int8_t, ValueKind::Byte> {};
template <>
struct FieldTraits<std::int16_t> : detail::PlainField<std::int16_t, ValueKind::Short> {};
template <>
struct FieldTraits<std::int32_t> : detail::PlainField<std::int32_t, ValueKind::Integer> {};
template <>
struct FieldTraits<std::int64_t> : detail::PlainField<std::int64_t, ValueKind::Long> {};
template <>
struct FieldTraits<Bytes> : detail::OptionalField<Bytes, ByteArray, ValueKind::ByteArray> {};
template <>
struct FieldTraits<Text> : detail::OptionalField<Text, std::string, ValueKind::String> {};
template <>
struct FieldTraits<PointRef> {
    static constexpr ValueType type = ValueType::object(ValueKind::Point);
    static FieldValue toValue(const PointRef& value) {
        if (!value) {
            return std::monostate{};
        }
        return value;
    }
    static PointRef fromValue(FieldValue&& value) {
        if (auto* held = std::get_if<PointRef>(&value)) {
            return std::move(*held);
        }
        if (std::holds_alternative<std::monostate>(value)) {
            return nullptr;
        }
        throw FieldTypeError("value of another kind");
    }
};

template <typename T>
concept WireFieldType = requires {
    FieldTraits<T>::type;
};

}  // namespace com::kelto::protocol
