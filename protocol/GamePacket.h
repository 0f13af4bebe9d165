#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "protocol/FieldValue.h"
#include "protocol/PacketInfo.h"
#include "protocol/PacketStream.h"
#include "protocol/PacketType.h"
#include "protocol/Printer.h"

namespace com::kelto::protocol {

class PacketStreamFactory;
class PacketTypeSet;

// The codec's error; its message is its only payload.
class GamePacketException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Base of every packet type. Packet types add public wire fields and nothing else.
class GamePacket {
public:
    // Returned by parse() for a recognised packet the caller did not ask for; compare by identity.
    static const std::shared_ptr<const GamePacket> SKIP;
    // The codec's printer of field failures. (`stdout` itself is a macro of the C library.)
    static const Printer stdout_;
    // The scrambling key, set when the program is built.
    static const std::uint8_t ENCRIPTION_KEY;

    int packetNo;
    ClientState state;
    PacketSource source;
    int packetLength;
    bool encript;

    virtual ~GamePacket() = default;

    // The simple name of the type.
    virtual std::string toString() const;
    virtual const PacketType& type() const = 0;

    // Frames the packet at the stream's position: nothing while it is incomplete (position
    // unchanged), SKIP for a recognised type outside `wanted` (stepped over), or the decoded
    // packet. `wanted` null means every type. Sets the mark to the packet's first byte.
    // Throws GamePacketException for an unknown number (the number consumed), for a type that
    // cannot be constructed, and for a length field below 4 (the whole header consumed).
    static std::shared_ptr<const GamePacket> parse(PacketStream& stream,
                                                   const PacketStreamFactory& factory,
                                                   bool fromClient, const PacketTypeSet* wanted);

    // Fills the fields from one packet's bytes, descrambling `bytes` in place. A failing field
    // is printed on stdout_ and keeps its value; never throws for a field.
    void unpack(std::span<std::uint8_t> bytes, const PacketStreamFactory& factory);

    // The packet's wire bytes, scrambled when the type says so. A failing field is printed
    // and left out.
    std::vector<std::uint8_t> pack(const PacketStreamFactory& factory) const;

    // XORs every byte from offset 4 on with ENCRIPTION_KEY.
    static void doEncript(std::span<std::uint8_t> bytes);

protected:
    explicit GamePacket(const PacketInfo& info)
        : packetNo(info.packetNo),
          state(info.state),
          source(info.source),
          packetLength(info.length),
          encript(info.encript) {}
};

// The marker type of SKIP: not a protocol type, never listed, mapped to no number.
class SkipGamePacket final : public GamePacket {
public:
    static constexpr PacketInfo info{.packetNo = 0, .length = 0, .source = PacketSource::Server};
    static const PacketType keltoType;

    SkipGamePacket() : GamePacket(info) {}
    const PacketType& type() const override { return keltoType; }
};

}  // namespace com::kelto::protocol
