#include "starter/assistant/game/RoleData.h"

#include <algorithm>
#include <array>

#include "protocol/Utf8.h"

namespace com::kelto::starter::game {
namespace {

constexpr int NAME_OFFSET = 4;
constexpr int NAME_LENGTH = 56;
constexpr int CLASS_OFFSET = 61;
constexpr int LEVEL_OFFSET = 67;

}  // namespace

RoleData RoleData::readRecord(protocol::PacketStream& stream, int start) {
    RoleData role;
    stream.readerIndex(start);
    role.id_ = stream.readInt();
    stream.readerIndex(start + NAME_OFFSET);
    std::array<std::uint8_t, NAME_LENGTH> name{};
    stream.readBytes(name, 0, NAME_LENGTH);
    // The server pads names with NUL; 56 bytes without one are not a name it wrote.
    const auto nul = std::find(name.begin(), name.end(), std::uint8_t{0});
    const auto length = nul == name.end() ? 0 : static_cast<std::size_t>(nul - name.begin());
    role.name_ = protocol::decodeUtf8(std::span(name).first(length));
    stream.readerIndex(start + CLASS_OFFSET);
    role.roleClass_ = RoleClass::fromValue(stream.readByte());
    stream.readerIndex(start + LEVEL_OFFSET);
    role.level_ = stream.readByte();
    return role;
}

}  // namespace com::kelto::starter::game
