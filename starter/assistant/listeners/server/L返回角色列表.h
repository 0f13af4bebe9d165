#pragma once

#include "protocol/packet4server/Packets.h"
#include "starter/relay/PacketListener.h"

namespace com::kelto::starter::listeners::server {

// Reads the roles of the role-selection screen and hands them to the assistant.
class L返回角色列表 final
    : public PacketListenerOf<protocol::packet4server::登陆网关::返回角色列表> {
private:
    // Throws protocol::StreamError for a count that names records beyond the list; the
    // assistant then gets nothing.
    void handle(const protocol::packet4server::登陆网关::返回角色列表& packet) override;
};

}  // namespace com::kelto::starter::listeners::server
