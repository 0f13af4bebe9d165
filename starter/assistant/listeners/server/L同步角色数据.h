#pragma once

#include "protocol/packet4server/Packets.h"
#include "starter/relay/PacketListener.h"

namespace com::kelto::starter::listeners::server {

// Notices a role entering the game world; for a known role it hands the role to the window
// and titles the window "name(level级)".
class L同步角色数据 final
    : public PacketListenerOf<protocol::packet4server::基本功能::同步角色数据> {
private:
    void handle(const protocol::packet4server::基本功能::同步角色数据& packet) override;
};

}  // namespace com::kelto::starter::listeners::server
