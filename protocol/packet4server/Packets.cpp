#include "protocol/packet4server/Packets.h"

#include "protocol/Catalogue.h"

// clang-format off
#include "protocol/declare/Define.inc"
#include "protocol/packet4server/Tables.inc"
#include "protocol/declare/End.inc"

namespace com::kelto::protocol {

const std::vector<const PacketType*>& serverPacketTypes() {
    static const std::vector<const PacketType*> types = [] {
        std::vector<const PacketType*> all;
        const auto add = [&all](const PacketType& type) { all.push_back(&type); };
#include "protocol/declare/List.inc"
#include "protocol/packet4server/Tables.inc"
#include "protocol/declare/End.inc"
        // clang-format on
        return all;
    }();
    return types;
}

}  // namespace com::kelto::protocol
