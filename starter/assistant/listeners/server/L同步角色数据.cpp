#include "starter/assistant/listeners/server/L同步角色数据.h"

#include <string>

#include "starter/assistant/GameAssistant.h"

namespace com::kelto::starter::listeners::server {

void L同步角色数据::handle(const protocol::packet4server::基本功能::同步角色数据& packet) {
    GameAssistant& assistant = *getAssistant();
    assistant.onEnteringGame(packet.角色编号);
    const auto& role = assistant.getRoleData();
    if (!role) {
        return;
    }
    game::WindowControl& control = assistant.getControl();
    control.setRoleData(*role);
    control.setTitle(role->getName() + "(" + std::to_string(role->getLevel()) + "级)");
}

}  // namespace com::kelto::starter::listeners::server
