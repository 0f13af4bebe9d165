#pragma once

// Recording stand-ins for what the assistant is given: the relay, the window, the UI thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "protocol/GamePacket.h"
#include "starter/assistant/GameAssistant.h"
#include "starter/assistant/game/Stage.h"
#include "starter/assistant/game/WindowControl.h"
#include "starter/codec/ByteBufferStreamFactory.h"
#include "starter/relay/GameContext.h"
#include "starter/relay/PacketDecoder.h"

namespace com::kelto::starter::sample {

// The relay: server listeners go to a real server decoder; sent packets are kept encoded.
class FakeContext final : public GameContext {
public:
    PacketDecoder serverDecoder{"Tunnel Server Decoder", false};
    std::vector<std::shared_ptr<PacketListener>> clientListeners;
    std::vector<std::shared_ptr<PacketListener>> serverListeners;
    std::vector<std::vector<std::uint8_t>> sent;
    // When set, sees each packet as it was handed over, before it is encoded.
    std::function<void(const protocol::GamePacket&)> handed;

    void sendToServer(const protocol::GamePacket& packet) override {
        if (handed) {
            handed(packet);
        }
        sent.push_back(packet.pack(ByteBufferStreamFactory::INSTANCE));
    }
    void addClientPacketListener(std::shared_ptr<PacketListener> listener) override {
        clientListeners.push_back(std::move(listener));
    }
    void addServerPacketListener(std::shared_ptr<PacketListener> listener) override {
        serverListeners.push_back(listener);
        serverDecoder.addPacketListener(std::move(listener));
    }
};

// The window's control: each call written down as one line.
class FakeControl final : public game::WindowControl {
public:
    std::vector<std::string> calls;
    std::vector<game::RoleData> roles;

    void setRoleData(const game::RoleData& role) override {
        calls.push_back("setRoleData " + std::to_string(role.getId()));
        roles.push_back(role);
    }
    void setTitle(const std::string& text) override { calls.push_back("setTitle " + text); }
};

class FakeStage final : public game::Stage {
public:
    int hides = 0;
    void hide() override { ++hides; }
};

// An assistant over the fakes, with the UI thread as a queue the test runs by hand.
struct AssistantRig {
    FakeStage stage;
    FakeContext context;
    FakeControl control;
    std::vector<std::function<void()>> posted;
    GameAssistant assistant{
        stage, [this](std::function<void()> task) { posted.push_back(std::move(task)); }, context,
        control};

    void runPosted() {
        for (auto& task : posted) {
            task();
        }
        posted.clear();
    }
    // Hands a copy of `bytes` to the server decoder, as the relay's worker thread does.
    void receive(const std::vector<std::uint8_t>& bytes) {
        std::vector<std::uint8_t> copy = bytes;
        context.serverDecoder.process(copy);
    }
};

}  // namespace com::kelto::starter::sample
