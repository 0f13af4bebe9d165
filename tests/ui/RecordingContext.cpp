#include "tests/ui/RecordingContext.h"

#include <stdexcept>

#include "protocol/packet4client/Packets.h"

namespace com::kelto::starter::sample {

void RecordingContext::sendToServer(const protocol::GamePacket& packet) {
    if (!connected) {
        throw std::runtime_error("no connection to the game server yet");
    }
    const auto& settings =
        dynamic_cast<const protocol::packet4client::外置扩展::激活扩展设置&>(packet);
    sent.push_back(
        {settings.通用配置, settings.职业配置, settings.额外数据.value_or(std::string())});
}

}  // namespace com::kelto::starter::sample
