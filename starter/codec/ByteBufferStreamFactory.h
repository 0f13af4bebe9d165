#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/Catalogue.h"
#include "protocol/PacketStreamFactory.h"

namespace com::kelto::starter {

// The codec's registry and stream maker. Filled once, from the three list resources, when it
// is made; read-only afterwards, so any thread may read it without a lock.
class ByteBufferStreamFactory final : public protocol::PacketStreamFactory {
public:
    // A list resource's text by name ("/game-packets.txt"); nullopt when there is no such
    // resource. May throw when the resource cannot be read.
    using ResourceReader = std::function<std::optional<std::string>(std::string_view name)>;
    // The type a qualified name stands for; nullptr when it names none.
    using TypeResolver = std::function<const protocol::TypeEntry*(std::string_view name)>;

    // The program's registry: the built-in lists and types. Made by the first access, on
    // whichever thread that is; a thread that comes while it is being made waits for it.
    class Instance {
    public:
        const ByteBufferStreamFactory& get() const;
        operator const ByteBufferStreamFactory&() const { return get(); }
        const ByteBufferStreamFactory* operator->() const { return &get(); }
    };
    static constexpr Instance INSTANCE{};

    // A registry of other lists or types. Failures are handled as for the program's own: a
    // list that cannot be read contributes what was read before the failure, and a failed
    // registration is printed and ends the registration there.
    ByteBufferStreamFactory(const ResourceReader& resources, const TypeResolver& types);

    ByteBufferStreamFactory(const ByteBufferStreamFactory&) = delete;
    ByteBufferStreamFactory& operator=(const ByteBufferStreamFactory&) = delete;

    std::unique_ptr<protocol::PacketStream> newInstance() const override;
    std::unique_ptr<protocol::PacketStream> newInstance(
        std::span<std::uint8_t> bytes) const override;

    const protocol::CodecTable<protocol::DelegateReader>& getDelegateReaders() const override {
        return delegateReaders;
    }
    const protocol::CodecTable<protocol::DelegateWriter>& getDelegateWriters() const override {
        return delegateWriters;
    }
    const protocol::PacketFieldMapping& getPacketFieldMapping() const override {
        return packetFieldMapping;
    }
    const protocol::PacketClassMapping& getServerPacketClassMapping() const override {
        return serverPacketClassMapping;
    }
    const protocol::PacketClassMapping& getClientPacketClassMapping() const override {
        return clientPacketClassMapping;
    }

    // The built-in list resources by name.
    static std::optional<std::string> builtInResource(std::string_view name);

private:
    // The distinct types of one list, in the order of first appearance, with their names.
    using TypeSet = std::vector<std::pair<std::string, const protocol::TypeEntry*>>;

    static TypeSet readList(const ResourceReader& resources, const TypeResolver& types,
                            std::string_view name);
    void registerTypes(const TypeSet& readers, const TypeSet& writers, const TypeSet& packets);

    protocol::CodecTable<protocol::DelegateReader> delegateReaders;
    protocol::CodecTable<protocol::DelegateWriter> delegateWriters;
    protocol::PacketFieldMapping packetFieldMapping;
    protocol::PacketClassMapping serverPacketClassMapping;
    protocol::PacketClassMapping clientPacketClassMapping;
    // The codec objects the tables point to.
    std::vector<std::unique_ptr<protocol::DelegateReader>> ownedReaders_;
    std::vector<std::unique_ptr<protocol::DelegateWriter>> ownedWriters_;
};

}  // namespace com::kelto::starter
