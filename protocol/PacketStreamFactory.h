#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "protocol/DelegateReader.h"
#include "protocol/DelegateWriter.h"
#include "protocol/PacketStream.h"
#include "protocol/PacketType.h"

namespace com::kelto::protocol {

// Codecs by value type: a fixed slot per value type. Holds the codecs it is given, not owns.
template <typename Codec>
class CodecTable {
public:
    const Codec* find(ValueType type) const { return slots_[type.index()]; }
    // Files `codec` under `type`, replacing what was there.
    void put(ValueType type, const Codec* codec) {
        auto& slot = slots_[type.index()];
        size_ += slot == nullptr ? 1 : 0;
        slot = codec;
    }
    int size() const { return size_; }  // keys filed

private:
    std::array<const Codec*, ValueType::COUNT> slots_{};
    int size_ = 0;
};

// Packet types of one side by packet number: one table lookup per packet. A 16-bit slot per
// number indexes the types filed, which keeps the table at 128 KiB.
class PacketClassMapping {
public:
    static constexpr int NUMBERS = 1 << 16;

    PacketClassMapping() : slots_(NUMBERS) {}

    const PacketType* find(int number) const {
        if (number < 0 || number >= NUMBERS)
            return nullptr;
        const std::uint16_t slot = slots_[static_cast<std::size_t>(number)];
        return slot == 0 ? nullptr : types_[slot - 1];
    }
    // Files `type` under `number`, replacing what was there. Throws std::out_of_range for a
    // number that is not a 16-bit packet number.
    void put(int number, const PacketType& type);
    int size() const { return size_; }  // numbers filed
    // Every (number, type), in number order.
    template <typename F>
    void forEach(F&& visit) const {
        for (int number = 0; number < NUMBERS; ++number) {
            if (const PacketType* type = find(number)) {
                visit(number, *type);
            }
        }
    }

private:
    std::vector<std::uint16_t> slots_;  // 0 = no type, else index + 1 into types_
    std::vector<const PacketType*> types_;
    int size_ = 0;
};

// The wire fields of each registered packet type.
class PacketFieldMapping {
public:
    // nullptr for a type that is not registered.
    const std::span<const FieldEntry>* find(const PacketType& type) const {
        const auto it = fields_.find(&type);
        return it == fields_.end() ? nullptr : &it->second;
    }
    void put(const PacketType& type, std::span<const FieldEntry> fields) {
        fields_[&type] = fields;
    }
    int size() const { return static_cast<int>(fields_.size()); }
    template <typename F>
    void forEach(F&& visit) const {
        for (const auto& [type, fields] : fields_) {
            visit(*type, fields);
        }
    }

private:
    std::unordered_map<const PacketType*, std::span<const FieldEntry>> fields_;
};

// Makes the streams of the codec and owns its registry. Read-only once made.
class PacketStreamFactory {
public:
    virtual ~PacketStreamFactory() = default;

    // A stream over a new zero-filled 128-byte array: the work buffer of an encoding.
    virtual std::unique_ptr<PacketStream> newInstance() const = 0;
    // A stream over `bytes` themselves, position 0, limit their length.
    virtual std::unique_ptr<PacketStream> newInstance(std::span<std::uint8_t> bytes) const = 0;

    virtual const CodecTable<DelegateReader>& getDelegateReaders() const = 0;
    virtual const CodecTable<DelegateWriter>& getDelegateWriters() const = 0;
    virtual const PacketFieldMapping& getPacketFieldMapping() const = 0;
    virtual const PacketClassMapping& getServerPacketClassMapping() const = 0;
    virtual const PacketClassMapping& getClientPacketClassMapping() const = 0;
};

// The wanted set of parse(): a handful of types, searched linearly.
class PacketTypeSet {
public:
    PacketTypeSet() = default;
    PacketTypeSet(std::initializer_list<const PacketType*> types) : types_(types) {}

    bool contains(const PacketType& type) const {
        for (const PacketType* t : types_) {
            if (t == &type)
                return true;
        }
        return false;
    }
    void add(const PacketType& type) {
        if (!contains(type))
            types_.push_back(&type);
    }
    bool empty() const { return types_.empty(); }
    std::size_t size() const { return types_.size(); }

private:
    std::vector<const PacketType*> types_;
};

}  // namespace com::kelto::protocol
