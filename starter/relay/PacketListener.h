#pragma once

#include <stdexcept>

#include "protocol/GamePacket.h"
#include "protocol/PacketType.h"

namespace com::kelto::starter {

class GameAssistant;

// Base of a listener for one packet type. The decoder calls received() on the relay's
// worker thread, for packets of the served type only.
class PacketListener {
public:
    virtual ~PacketListener() = default;

    const protocol::PacketType& getGenericClass() const { return genericClass_; }
    void setAssistant(GameAssistant* assistant) { assistant_ = assistant; }
    GameAssistant* getAssistant() const { return assistant_; }

    void received(const protocol::GamePacket& packet) { process(packet); }
    // Throws std::invalid_argument for a packet of another type.
    virtual void process(const protocol::GamePacket& packet) = 0;

protected:
    explicit PacketListener(const protocol::PacketType& served) : genericClass_(served) {}

private:
    const protocol::PacketType& genericClass_;
    GameAssistant* assistant_ = nullptr;
};

// A listener whose class fixes the packet type it serves: derive and implement handle().
template <typename Packet>
class PacketListenerOf : public PacketListener {
public:
    PacketListenerOf() : PacketListener(Packet::keltoType) {}

    void process(const protocol::GamePacket& packet) final {
        if (&packet.type() != &Packet::keltoType) {
            throw std::invalid_argument("a " + packet.toString() +
                                        " packet handed to a listener of " +
                                        std::string(Packet::keltoType.simpleName));
        }
        handle(static_cast<const Packet&>(packet));
    }

protected:
    virtual void handle(const Packet& packet) = 0;
};

}  // namespace com::kelto::starter
