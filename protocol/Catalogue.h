#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "protocol/DelegateReader.h"
#include "protocol/DelegateWriter.h"
#include "protocol/PacketType.h"

namespace com::kelto::protocol {

// Every packet type of each side, in catalogue order.
const std::vector<const PacketType*>& clientPacketTypes();
const std::vector<const PacketType*>& serverPacketTypes();

// What a qualified type name stands for: a field reader, a field writer or a packet type.
// Exactly one member is set.
struct TypeEntry {
    std::unique_ptr<DelegateReader> (*newReader)() = nullptr;
    std::unique_ptr<DelegateWriter> (*newWriter)() = nullptr;
    const PacketType* packet = nullptr;
};

// The program's own types by qualified name ("com.kelto.protocol.reader.IntegerReader",
// "com.kelto.protocol.packet4server.基本功能.同步角色数据"); nullptr for any other name.
// Thread-safe; built on first use.
const TypeEntry* findBuiltInType(std::string_view qualifiedName);

}  // namespace com::kelto::protocol
