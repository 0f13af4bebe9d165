#pragma once

#include <cstdint>

namespace com::kelto::starter::game {

// The class of a role. Converts to its enumerator, so it compares with `RoleClass::Mage` and
// works in a switch; the enumerator's number is the class code the server sends.
class RoleClass {
public:
    enum Value : std::uint8_t {
        Warrior = 0,
        Mage = 1,
        Rogue = 2,
        Archer = 3,
        Taoist = 4,
        Spear = 5,
        Common = 6,
        Computer = 7,
        Unknown = 8,
    };

    constexpr RoleClass() = default;  // Unknown
    constexpr RoleClass(Value value) : value_(value) {}

    // The class whose code is `code` for 0 to 7; Unknown for every other number.
    static constexpr RoleClass fromValue(int code) {
        return code >= Warrior && code < Unknown ? static_cast<Value>(code) : Unknown;
    }

    constexpr operator Value() const { return value_; }

private:
    Value value_ = Unknown;
};

}  // namespace com::kelto::starter::game
