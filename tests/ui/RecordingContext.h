#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "starter/relay/GameContext.h"

namespace com::kelto::starter::sample {

// The fields of one settings packet that reached the relay.
struct Sent {
    std::int32_t general = 0;
    std::int32_t classOptions = 0;
    std::string text;
};

// The relay as the assistant window's tests need it: keeps each settings packet, and without a
// server connection refuses it as the real relay does. Listeners are not kept.
class RecordingContext final : public GameContext {
public:
    std::vector<Sent> sent;
    bool connected = true;

    void sendToServer(const protocol::GamePacket& packet) override;
    void addClientPacketListener(std::shared_ptr<PacketListener>) override {}
    void addServerPacketListener(std::shared_ptr<PacketListener>) override {}
};

}  // namespace com::kelto::starter::sample
