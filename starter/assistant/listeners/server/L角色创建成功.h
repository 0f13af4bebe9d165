#pragma once

#include "protocol/packet4server/Packets.h"
#include "starter/relay/PacketListener.h"

namespace com::kelto::starter::listeners::server {

// Tells the assistant of a role created in this run, so that the role gets its settings when
// it enters the game world before the next role list.
class L角色创建成功 final
    : public PacketListenerOf<protocol::packet4server::基本功能::角色创建成功> {
private:
    // Throws protocol::StreamError when the description is shorter than one role record.
    void handle(const protocol::packet4server::基本功能::角色创建成功& packet) override;
};

}  // namespace com::kelto::starter::listeners::server
