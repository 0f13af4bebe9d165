// A role's settings file, as hostile as it comes, read as the window reads it and handed to the
// assistant for a role of every class. The assistant either refuses the settings, as it may
// only for a Mage or a Taoist, and sends nothing, or sends one settings packet: 128 bytes of
// number 11030 that the codec reads back as the fields it was given (a text that does not fit
// its field goes out empty, and one with a NUL ends there, as the game server reads it), with
// no bit beyond the options of the role's class.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/packet4client/Packets.h"
#include "starter/assistant/GameAssistant.h"
#include "starter/codec/ByteBufferStreamFactory.h"
#include "tests/assistant/Fakes.h"

using namespace com::kelto;
using namespace com::kelto::starter;
using game::RoleClass;
using SettingsPacket = protocol::packet4client::外置扩展::激活扩展设置;

namespace {

constexpr std::size_t TEXT_FIELD = 118;

std::string asReadBack(const std::optional<std::string>& text) {
    const std::string handed = text.value_or(std::string());
    if (handed.size() > TEXT_FIELD) {
        return {};
    }
    return handed.substr(0, handed.find('\0'));
}

void checkSent(std::vector<std::uint8_t> bytes, const SettingsPacket& handed, RoleClass roleClass) {
    if (bytes.size() != 128 || bytes[0] != (11030 & 0xFF) || bytes[1] != 11030 >> 8)
        std::abort();
    // Decoding never makes a client packet of its own accord: the fields are read into one.
    SettingsPacket read;
    read.unpack(bytes, ByteBufferStreamFactory::INSTANCE);
    if (read.通用配置 != handed.通用配置 || read.职业配置 != handed.职业配置 ||
        read.额外数据.value_or(std::string()) != asReadBack(handed.额外数据))
        std::abort();

    const std::int32_t classBits = roleClass == RoleClass::Mage     ? 1
                                   : roleClass == RoleClass::Taoist ? (1 << 14) - 1
                                                                    : 0;
    if ((read.通用配置 & ~((1 << 10) - 1)) != 0 || (read.职业配置 & ~classBits) != 0 ||
        (classBits == 0 && !read.额外数据.value_or(std::string()).empty()))
        std::abort();
}

// The assistant over the recording relay, and the settings packets as the relay was handed them.
struct Recorded {
    sample::AssistantRig rig;
    std::vector<SettingsPacket> handed;

    Recorded() {
        rig.context.handed = [this](const protocol::GamePacket& packet) {
            handed.push_back(dynamic_cast<const SettingsPacket&>(packet));
        };
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<nlohmann::json> settings =
        readSettingsFile({reinterpret_cast<const char*>(data), size});
    if (!settings) {
        return 0;
    }
    if (!settings->is_object())
        std::abort();

    static Recorded recorded;
    sample::AssistantRig& rig = recorded.rig;
    std::vector<SettingsPacket>& handed = recorded.handed;
    for (int code = RoleClass::Warrior; code <= RoleClass::Unknown; ++code) {
        const RoleClass roleClass = RoleClass::fromValue(code);
        rig.context.sent.clear();
        handed.clear();
        try {
            rig.assistant.activate(*settings, roleClass);
        } catch (const std::invalid_argument&) {
            if (!rig.context.sent.empty() ||
                (roleClass != RoleClass::Mage && roleClass != RoleClass::Taoist))
                std::abort();
            continue;
        }
        if (rig.context.sent.size() != 1 || handed.size() != 1)
            std::abort();
        checkSent(rig.context.sent[0], handed[0], roleClass);
    }
    return 0;
}
