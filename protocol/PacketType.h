#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "protocol/FieldValue.h"
#include "protocol/PacketInfo.h"

namespace com::kelto::protocol {

class GamePacket;

// One wire field of a packet type: its name, declared type (the key into the codec tables),
// descriptor, and access to the field on an instance of the type.
struct FieldEntry {
    std::string_view name;
    ValueType type{};
    PacketFieldInfo info;
    FieldValue (*get)(const GamePacket& packet) = nullptr;
    // Throws FieldTypeError for a value the field cannot hold.
    void (*set)(GamePacket& packet, FieldValue&& value) = nullptr;
};

// What the codec knows of a packet type. One static instance per type.
struct PacketType {
    std::string_view qualifier;  // dotted namespace, "com.kelto.protocol.packet4server.基本功能"
    std::string_view simpleName;  // "同步角色数据"
    const PacketInfo* info;       // nullptr: the type carries no descriptor and takes no part
    std::span<const FieldEntry> (*fieldList)();
    // Construction by type, as decoding does it; nullptr where the type does not allow it.
    std::shared_ptr<GamePacket> (*constructByType)();

    // The wire fields in declaration order.
    std::span<const FieldEntry> fields() const { return fieldList(); }
    std::string qualifiedName() const {
        return std::string(qualifier) + "." + std::string(simpleName);
    }
};

namespace detail {

template <auto Member>
struct MemberOf;
template <typename Owner, typename T, T Owner::*Member>
struct MemberOf<Member> {
    using Class = Owner;
    using Type = T;
};

template <auto Member>
FieldValue getField(const GamePacket& packet) {
    using M = MemberOf<Member>;
    return FieldTraits<typename M::Type>::toValue(static_cast<const typename M::Class&>(packet).*
                                                  Member);
}

template <auto Member>
void setField(GamePacket& packet, FieldValue&& value) {
    using M = MemberOf<Member>;
    static_cast<typename M::Class&>(packet).*Member =
        FieldTraits<typename M::Type>::fromValue(std::move(value));
}

template <typename Packet>
std::shared_ptr<GamePacket> construct() {
    return std::make_shared<Packet>();
}

}  // namespace detail

// The entry of the member `Member`, which must be of one of the eight field types, with its
// flags fitting that type.
template <auto Member>
constexpr FieldEntry fieldEntry(std::string_view name, int position, int length,
                                FieldFlag flags = FieldFlag::None) {
    using T = typename detail::MemberOf<Member>::Type;
    static_assert(WireFieldType<T>,
                  "a wire field is boolean, byte, short, int, long, bytes, String or Point");
    constexpr ValueType type = FieldTraits<T>::type;
    const PacketFieldInfo info(position, length, flags);
    if (info.unsigned_ && type.kind != ValueKind::Short && type.kind != ValueKind::Integer &&
        type.kind != ValueKind::Long) {
        throw "unsigned applies to short, int and long fields only";
    }
    if (info.reverse && type.kind != ValueKind::Point) {
        throw "reverse applies to Point fields only";
    }
    if (info.raw && type.kind != ValueKind::ByteArray) {
        throw "raw applies to byte array fields only";
    }
    return {name, type, info, &detail::getField<Member>, &detail::setField<Member>};
}

}  // namespace com::kelto::protocol
