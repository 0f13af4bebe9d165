#include "starter/assistant/GameAssistant.h"

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "protocol/packet4client/Packets.h"
#include "starter/assistant/listeners/server/L同步角色数据.h"
#include "starter/assistant/listeners/server/L角色创建成功.h"
#include "starter/assistant/listeners/server/L返回角色列表.h"

namespace com::kelto::starter {
namespace {

using game::RoleClass;
using nlohmann::json;

struct OptionBit {
    std::string_view key;
    int bit;
};

constexpr std::array GENERAL_OPTIONS{
    OptionBit{"pickRed", 0},        OptionBit{"pickBlue", 1},   OptionBit{"pickSun", 2},
    OptionBit{"pickEquip", 3},      OptionBit{"decompose1", 4}, OptionBit{"decompose2", 5},
    OptionBit{"collateBaggage", 6}, OptionBit{"autoGuard", 7},  OptionBit{"followCaptain", 8},
    OptionBit{"autoFightBack", 9},
};

constexpr std::array TAOIST_OPTIONS{
    OptionBit{"autoSkeleton", 0},    OptionBit{"autoDog", 1},         OptionBit{"autoMoon", 2},
    OptionBit{"autoHolyShield", 3},  OptionBit{"autoGhostShield", 4}, OptionBit{"idleUse", 5},
    OptionBit{"wujizhenqi", 6},      OptionBit{"yinyangdaodun", 7},   OptionBit{"autoRedPoison", 8},
    OptionBit{"autoGreenPoison", 9}, OptionBit{"notPoison", 10},      OptionBit{"cureSelf", 11},
    OptionBit{"curePet", 12},        OptionBit{"autoHide", 13},
};

int configBits(const json& settings, std::span<const OptionBit> options) {
    int bits = 0;
    for (const OptionBit& option : options) {
        bits |= GameAssistant::getConfigBit(settings, option.key, option.bit);
    }
    return bits;
}

// The summon list goes out only while auto-summon is on.
std::string summonList(const json& settings) {
    if (GameAssistant::getConfigBit(settings, "autoSummon", 0) == 0) {
        return {};
    }
    const auto it = settings.find("summonList");
    if (it == settings.end()) {
        return {};
    }
    if (!it->is_string()) {
        throw std::invalid_argument("summonList is not a text");
    }
    return it->get<std::string>();
}

std::int32_t cureRatio(const json& settings) {
    const auto it = settings.find("cureRatio");
    // JSON integers come as signed or unsigned 64 bits; a ratio is one of 32.
    const bool fits =
        it != settings.end() && it->is_number_integer() &&
        (it->is_number_unsigned() ? std::in_range<std::int32_t>(it->get<std::uint64_t>())
                                  : std::in_range<std::int32_t>(it->get<std::int64_t>()));
    if (!fits) {
        throw std::invalid_argument("cureRatio is not a 32-bit integer");
    }
    return it->get<std::int32_t>();
}

}  // namespace

GameAssistant::GameAssistant(game::Stage& stage, game::PostToUi postToUi, GameContext& context,
                             game::WindowControl& control)
    : stage_(stage), postToUi_(std::move(postToUi)), context_(context), control_(control) {}

void GameAssistant::initialize() {
    loadListeners<listeners::server::L同步角色数据>();
    loadListeners<listeners::server::L角色创建成功>();
    loadListeners<listeners::server::L返回角色列表>();
}

void GameAssistant::loadListener(const std::function<std::shared_ptr<PacketListener>()>& make) {
    try {
        std::shared_ptr<PacketListener> listener = make();
        const protocol::PacketInfo* info = listener->getGenericClass().info;
        if (info == nullptr) {
            return;
        }
        listener->setAssistant(this);
        if (info->source == protocol::PacketSource::Client) {
            context_.addClientPacketListener(std::move(listener));
        } else {
            context_.addServerPacketListener(std::move(listener));
        }
    } catch (const std::exception&) {
        // An unregistered listener only means its packets go unnoticed.
    }
}

void GameAssistant::onSelectingRole(const game::RoleMap& roles) {
    for (const auto& [id, role] : roles) {
        allRoleData_.insert_or_assign(id, role);
    }
    playing_.store(false);
    roleData_.reset();
    postToUi_([&stage = stage_] { stage.hide(); });
}

void GameAssistant::onEnteringGame(std::int32_t roleId) {
    const auto it = allRoleData_.find(roleId);
    if (it == allRoleData_.end()) {
        roleData_.reset();
        return;
    }
    roleData_ = it->second;
    playing_.store(true);
}

void GameAssistant::onCreatingRole(const game::RoleData& role) {
    allRoleData_.insert_or_assign(role.getId(), role);
}

void GameAssistant::activate(const json& settings, RoleClass roleClass) {
    protocol::packet4client::外置扩展::激活扩展设置 packet;
    packet.通用配置 = configBits(settings, GENERAL_OPTIONS);
    packet.职业配置 = 0;
    packet.额外数据 = std::string();
    switch (roleClass) {
        case RoleClass::Mage:
            packet.职业配置 = getConfigBit(settings, "mageShield", 0);
            packet.额外数据 = summonList(settings);
            break;
        case RoleClass::Taoist:
            packet.职业配置 = configBits(settings, TAOIST_OPTIONS);
            packet.额外数据 = std::to_string(cureRatio(settings));
            break;
        default:
            break;
    }
    context_.sendToServer(packet);
}

int GameAssistant::getConfigBit(const json& settings, std::string_view key, int bit) {
    const auto it = settings.find(key);
    return it != settings.end() && it->is_boolean() && it->get<bool>() ? 1 << bit : 0;
}

std::optional<json> readSettingsFile(std::string_view bytes) {
    json settings = json::parse(bytes, nullptr, false);
    if (!settings.is_object()) {
        return std::nullopt;
    }
    return settings;
}

}  // namespace com::kelto::starter
