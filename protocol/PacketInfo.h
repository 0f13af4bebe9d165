#pragma once

#include <cstdint>

namespace com::kelto::protocol {

// The side that sends a packet type. Each side numbers its types on its own.
enum class PacketSource : std::uint8_t {
    Server = 0,
    Client = 1,
};

// The connection phase a packet type is declared for; recorded on packets, tested nowhere.
enum class ClientState : std::uint8_t {
    CONECCTED = 0,
    PLAYING = 1,
};

// The type descriptor: one per packet type, fixed where the type is declared.
struct PacketInfo {
    int packetNo;  // first two bytes of every packet of the type
    int length;    // whole packet in bytes, number included; 0 = variable length
    PacketSource source;
    bool encript = true;     // bytes from offset 4 on are scrambled on the wire
    bool broadcast = false;  // read by the constructor and kept nowhere
    ClientState state = ClientState::PLAYING;
};

// Switches of a field descriptor.
enum class FieldFlag : std::uint8_t {
    None = 0,
    Unsigned = 1 << 0,  // short, int, long travel zero-extended in the next narrower width
    Reverse = 1 << 1,   // a Point travels as Y, X
    Raw = 1 << 2,       // a byte array takes every byte left in the packet
};

constexpr FieldFlag operator|(FieldFlag a, FieldFlag b) {
    return static_cast<FieldFlag>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}

// The descriptor of one wire field.
struct PacketFieldInfo {
    bool unsigned_ = false;  // `unsigned` is a keyword; the trailing underscore is the only change
    int length = 0;          // byte arrays and texts only: bytes of the field, 0 = variable
    bool reverse = false;
    int position = 0;  // absolute offset from the packet's first byte; 0 = after the previous field
    bool raw = false;

    constexpr PacketFieldInfo() = default;
    constexpr PacketFieldInfo(int position_, int length_, FieldFlag flags = FieldFlag::None)
        : unsigned_(has(flags, FieldFlag::Unsigned)),
          length(length_),
          reverse(has(flags, FieldFlag::Reverse)),
          position(position_),
          raw(has(flags, FieldFlag::Raw)) {}

private:
    static constexpr bool has(FieldFlag flags, FieldFlag flag) {
        return (static_cast<std::uint8_t>(flags) & static_cast<std::uint8_t>(flag)) != 0;
    }
};

}  // namespace com::kelto::protocol
