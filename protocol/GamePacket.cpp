#include "protocol/GamePacket.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "protocol/PacketStreamFactory.h"

namespace com::kelto::protocol {
namespace {

std::span<const FieldEntry> noFields() {
    return {};
}

// Prints "Reflect Packet Field Failed:class <type>" and the error's trace.
void reportFieldFailure(const GamePacket& packet, const std::exception& error) {
    GamePacket::stdout_.println("Reflect Packet Field Failed:class " +
                                packet.type().qualifiedName());
    GamePacket::stdout_.printStackTrace(error);
}

std::span<const FieldEntry> registeredFields(const GamePacket& packet,
                                             const PacketStreamFactory& factory) {
    // Every packet that reaches the codec is of a registered type; a registry that lacks the
    // type simply knows no fields of it.
    const auto* fields = factory.getPacketFieldMapping().find(packet.type());
    return fields != nullptr ? *fields : std::span<const FieldEntry>();
}

class MissingCodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace

const std::shared_ptr<const GamePacket> GamePacket::SKIP = std::make_shared<const SkipGamePacket>();
const Printer GamePacket::stdout_;

const PacketType SkipGamePacket::keltoType{"com.kelto.protocol", "SkipGamePacket",
                                           &SkipGamePacket::info, &noFields, nullptr};

void PacketClassMapping::put(int number, const PacketType& type) {
    if (number < 0 || number >= NUMBERS) {
        throw std::out_of_range("packet number " + std::to_string(number) +
                                " is not a 16-bit number");
    }
    std::uint16_t& slot = slots_[static_cast<std::size_t>(number)];
    if (slot != 0) {
        types_[slot - 1] = &type;
        return;
    }
    types_.push_back(&type);
    slot = static_cast<std::uint16_t>(types_.size());
    ++size_;
}

std::string GamePacket::toString() const {
    return std::string(type().simpleName);
}

std::shared_ptr<const GamePacket> GamePacket::parse(PacketStream& stream,
                                                    const PacketStreamFactory& factory,
                                                    bool fromClient, const PacketTypeSet* wanted) {
    stream.markReaderIndex();
    const int start = stream.readerIndex();
    const int remaining = stream.readableBytes();
    if (remaining < 2) {
        return nullptr;
    }
    const int number = static_cast<std::uint16_t>(stream.readShort());
    const auto& mapping =
        fromClient ? factory.getClientPacketClassMapping() : factory.getServerPacketClassMapping();
    const PacketType* type = mapping.find(number);
    if (type == nullptr) {
        throw GamePacketException("未知编号:" + std::to_string(number));
    }
    int length = type->info->length;
    if (length == 0) {
        if (stream.readableBytes() < 2) {
            stream.resetReaderIndex();
            return nullptr;
        }
        length = static_cast<std::uint16_t>(stream.readShort());
        if (length < 4) {
            // Shorter than its own header: stepping over it would not move the stream, so it is
            // reported with its header consumed.
            throw GamePacketException("封包长度错误[" + std::to_string(number) + "][" +
                                      std::to_string(length) + "]");
        }
    }
    stream.resetReaderIndex();
    if (length > remaining) {
        return nullptr;
    }
    if (wanted != nullptr && !wanted->contains(*type)) {
        stream.readerIndex(start + length);
        return SKIP;
    }
    std::shared_ptr<GamePacket> packet;
    try {
        if (type->constructByType != nullptr) {
            packet = type->constructByType();
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
    }
    if (packet == nullptr) {
        throw GamePacketException("封包解码[构造失败][" + std::to_string(number) + "][class " +
                                  type->qualifiedName() + "]");
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    stream.readBytes(bytes, 0, length);
    packet->unpack(bytes, factory);
    return packet;
}

void GamePacket::unpack(std::span<std::uint8_t> bytes, const PacketStreamFactory& factory) {
    if (encript) {
        doEncript(bytes);
    }
    const auto stream = factory.newInstance(bytes);
    const auto& readers = factory.getDelegateReaders();
    for (const FieldEntry& field : registeredFields(*this, factory)) {
        try {
            const DelegateReader* reader = readers.find(field.type);
            if (reader == nullptr) {
                throw MissingCodecError("no reader for the field " + std::string(field.name));
            }
            field.set(*this, reader->read(*stream, field.info));
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& error) {
            reportFieldFailure(*this, error);
        }
    }
}

std::vector<std::uint8_t> GamePacket::pack(const PacketStreamFactory& factory) const {
    const auto stream = factory.newInstance();
    const auto& writers = factory.getDelegateWriters();
    // Each writer writes one run from where its positioning left the stream; the furthest end
    // of those runs is the extent of the packet's body.
    int extent = 0;
    for (const FieldEntry& field : registeredFields(*this, factory)) {
        const int from = field.info.position > 0 ? field.info.position : stream->readerIndex();
        try {
            const DelegateWriter* writer = writers.find(field.type);
            if (writer == nullptr) {
                throw MissingCodecError("no writer for the field " + std::string(field.name));
            }
            writer->write(*stream, field.info, field.get(*this));
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& error) {
            reportFieldFailure(*this, error);
        }
        if (stream->readerIndex() > from) {
            extent = std::max(extent, stream->readerIndex());
        }
    }
    stream->writerIndex(0);
    stream->writeShort(static_cast<std::int16_t>(packetNo));
    int length = packetLength;
    if (length == 0) {
        length = std::max(extent, 4);
        stream->writeShort(static_cast<std::int16_t>(length));
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    stream->readerIndex(0);
    const int held = std::min(length, stream->readableBytes());
    stream->readBytes(bytes, 0, held);
    if (encript) {
        doEncript(bytes);
    }
    return bytes;
}

void GamePacket::doEncript(std::span<std::uint8_t> bytes) {
    for (std::size_t i = 4; i < bytes.size(); ++i) {
        bytes[i] ^= ENCRIPTION_KEY;
    }
}

}  // namespace com::kelto::protocol
