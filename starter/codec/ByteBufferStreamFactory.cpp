#include "starter/codec/ByteBufferStreamFactory.h"

#include <algorithm>
#include <span>
#include <stdexcept>
#include <utility>

#include "starter/codec/ByteBufferStream.h"
#include "starter/codec/LogHelper.h"

namespace com::kelto::starter {

using namespace protocol;

// The list resources built into the program (generated at build time).
const std::vector<std::pair<std::string_view, std::span<const unsigned char>>>& codecLists();

namespace {

// A listed type that is not of the kind its list is for.
class CodecKindError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

bool isBlank(std::string_view line) {
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
}

// Calls `visit` for each line of `text`; a line ends at LF, CR or CR LF. Stops when `visit`
// returns false.
template <typename F>
void forEachLine(std::string_view text, F&& visit) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (!visit(text.substr(start, end - start))) {
            return;
        }
        start = end + 1;
        if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n') {
            ++start;
        }
    }
}

}  // namespace

const ByteBufferStreamFactory& ByteBufferStreamFactory::Instance::get() const {
    static const ByteBufferStreamFactory registry(&ByteBufferStreamFactory::builtInResource,
                                                  &findBuiltInType);
    return registry;
}

std::optional<std::string> ByteBufferStreamFactory::builtInResource(std::string_view name) {
    for (const auto& [resource, bytes] : codecLists()) {
        if (resource == name) {
            return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
    }
    return std::nullopt;
}

ByteBufferStreamFactory::ByteBufferStreamFactory(const ResourceReader& resources,
                                                 const TypeResolver& types) {
    const TypeSet readers = readList(resources, types, "/delegate-readers.txt");
    const TypeSet writers = readList(resources, types, "/delegate-writers.txt");
    const TypeSet packets = readList(resources, types, "/game-packets.txt");
    registerTypes(readers, writers, packets);
}

ByteBufferStreamFactory::TypeSet ByteBufferStreamFactory::readList(const ResourceReader& resources,
                                                                   const TypeResolver& types,
                                                                   std::string_view name) {
    // Whatever goes wrong with a list ends that list quietly; what was read stays.
    TypeSet set;
    try {
        const std::optional<std::string> text = resources(name);
        if (!text) {
            return set;
        }
        forEachLine(*text, [&](std::string_view line) {
            if (isBlank(line)) {
                return true;
            }
            const TypeEntry* type = types(line);
            if (type == nullptr) {
                return false;
            }
            const bool known = std::any_of(set.begin(), set.end(),
                                           [&](const auto& entry) { return entry.second == type; });
            if (!known) {
                set.emplace_back(std::string(line), type);
            }
            return true;
        });
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
    }
    return set;
}

void ByteBufferStreamFactory::registerTypes(const TypeSet& readers, const TypeSet& writers,
                                            const TypeSet& packets) {
    try {
        for (const auto& [name, type] : readers) {
            if (type->newReader == nullptr) {
                throw CodecKindError(name + " is not a field reader");
            }
            auto reader = type->newReader();
            const ValueType valueType = reader->valueType();
            delegateReaders.put(valueType, reader.get());
            if (valueType.hasPlainForm()) {
                delegateReaders.put(valueType.plainForm(), reader.get());
            }
            ownedReaders_.push_back(std::move(reader));
        }
        for (const auto& [name, type] : writers) {
            if (type->newWriter == nullptr) {
                throw CodecKindError(name + " is not a field writer");
            }
            auto writer = type->newWriter();
            const ValueType valueType = writer->valueType();
            delegateWriters.put(valueType, writer.get());
            if (valueType.hasPlainForm()) {
                delegateWriters.put(valueType.plainForm(), writer.get());
            }
            ownedWriters_.push_back(std::move(writer));
        }
        for (const auto& [name, type] : packets) {
            // Only types with a descriptor take part; anything else is passed over.
            if (type->packet == nullptr || type->packet->info == nullptr) {
                continue;
            }
            const PacketType& packet = *type->packet;
            auto& numbers = packet.info->source == PacketSource::Client ? clientPacketClassMapping
                                                                        : serverPacketClassMapping;
            numbers.put(packet.info->packetNo, packet);
            packetFieldMapping.put(packet, packet.fields());
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        LogHelper::println("Delegate Class Load Failed");
        LogHelper::println(error);
    }
}

std::unique_ptr<PacketStream> ByteBufferStreamFactory::newInstance() const {
    return std::make_unique<ByteBufferStream>(ByteBufferStream::zeroed(128));
}

std::unique_ptr<PacketStream> ByteBufferStreamFactory::newInstance(
    std::span<std::uint8_t> bytes) const {
    return std::make_unique<ByteBufferStream>(bytes);
}

}  // namespace com::kelto::starter
