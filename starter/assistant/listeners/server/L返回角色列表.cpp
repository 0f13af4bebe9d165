#include "starter/assistant/listeners/server/L返回角色列表.h"

#include "starter/assistant/GameAssistant.h"
#include "starter/assistant/game/RoleData.h"
#include "starter/codec/ByteBufferStream.h"

namespace com::kelto::starter::listeners::server {

void L返回角色列表::handle(const protocol::packet4server::登陆网关::返回角色列表& packet) {
    // A count byte, then records of RECORD_LENGTH bytes; the field holds at most nine.
    protocol::ByteArray list = packet.列表描述.value_or(protocol::ByteArray());
    ByteBufferStream stream(list);
    const int count = stream.readByte();
    game::RoleMap roles;
    for (int i = 0; i < count; ++i) {
        game::RoleData role =
            game::RoleData::readRecord(stream, 1 + game::RoleData::RECORD_LENGTH * i);
        roles.insert_or_assign(role.getId(), std::move(role));
    }
    getAssistant()->onSelectingRole(roles);
}

}  // namespace com::kelto::starter::listeners::server
