#include "protocol/packet4server/Packets.h"

#include "protocol/Catalogue.h"

// The tables are read in this order, once per mode.
// clang-format off
#include "protocol/declare/Define.inc"
#include "protocol/packet4server/基本功能.def"
#include "protocol/packet4server/登陆网关.def"
#include "protocol/packet4server/技能相关.def"
#include "protocol/packet4server/外置扩展.def"
#include "protocol/packet4server/未知功能.def"
#include "protocol/packet4server/行会相关.def"
#include "protocol/packet4server/组队相关.def"
#include "protocol/packet4server/社交功能.def"
#include "protocol/packet4server/交易相关.def"
#include "protocol/packet4server/任务相关.def"
#include "protocol/packet4server/商城功能.def"
#include "protocol/packet4server/师徒功能.def"
#include "protocol/packet4server/装备相关.def"
#include "protocol/packet4server/邮箱相关.def"
#include "protocol/packet4server/龙卫相关.def"
#include "protocol/declare/End.inc"

namespace com::kelto::protocol {

const std::vector<const PacketType*>& serverPacketTypes() {
    static const std::vector<const PacketType*> types = [] {
        std::vector<const PacketType*> all;
        const auto add = [&all](const PacketType& type) { all.push_back(&type); };
#include "protocol/declare/List.inc"
#include "protocol/packet4server/基本功能.def"
#include "protocol/packet4server/登陆网关.def"
#include "protocol/packet4server/技能相关.def"
#include "protocol/packet4server/外置扩展.def"
#include "protocol/packet4server/未知功能.def"
#include "protocol/packet4server/行会相关.def"
#include "protocol/packet4server/组队相关.def"
#include "protocol/packet4server/社交功能.def"
#include "protocol/packet4server/交易相关.def"
#include "protocol/packet4server/任务相关.def"
#include "protocol/packet4server/商城功能.def"
#include "protocol/packet4server/师徒功能.def"
#include "protocol/packet4server/装备相关.def"
#include "protocol/packet4server/邮箱相关.def"
#include "protocol/packet4server/龙卫相关.def"
#include "protocol/declare/End.inc"
        // clang-format on
        return all;
    }();
    return types;
}

}  // namespace com::kelto::protocol
