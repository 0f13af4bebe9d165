#include "starter/assistant/listeners/server/L角色创建成功.h"

#include "starter/assistant/GameAssistant.h"
#include "starter/assistant/game/RoleData.h"
#include "starter/codec/ByteBufferStream.h"

namespace com::kelto::starter::listeners::server {

void L角色创建成功::handle(const protocol::packet4server::基本功能::角色创建成功& packet) {
    // The description is one record in the layout of the role list's records.
    protocol::ByteArray record = packet.角色描述.value_or(protocol::ByteArray());
    ByteBufferStream stream(record);
    getAssistant()->onCreatingRole(game::RoleData::readRecord(stream, 0));
}

}  // namespace com::kelto::starter::listeners::server
