#pragma once

#include <memory>

#include "protocol/GamePacket.h"
#include "starter/relay/PacketListener.h"

namespace com::kelto::starter {

// What the assistant needs of the relay.
class GameContext {
public:
    virtual ~GameContext() = default;

    // Encodes `packet` on the calling thread and queues its bytes for the game-server
    // connection, to go out whole between two relayed chunks; returns without waiting. Throws
    // std::runtime_error, sending nothing, before that connection exists.
    virtual void sendToServer(const protocol::GamePacket& packet) = 0;
    // Registers with the decoder of the game client's direction.
    virtual void addClientPacketListener(std::shared_ptr<PacketListener> listener) = 0;
    // Registers with the decoder of the game server's direction.
    virtual void addServerPacketListener(std::shared_ptr<PacketListener> listener) = 0;
};

}  // namespace com::kelto::starter
