#pragma once

#include <string>

#include "starter/assistant/game/RoleData.h"

namespace com::kelto::starter::game {

// What packet listeners need of the assistant window. Both calls come from the relay's worker
// thread, only post their work to the UI thread and return at once; the posted tasks run in
// the order of the calls.
class WindowControl {
public:
    virtual ~WindowControl() = default;

    // The window takes `role` as the role in the game world, shows its class pane, and loads
    // and sends its settings.
    virtual void setRoleData(const RoleData& role) = 0;
    // The window shows `text` as its title.
    virtual void setTitle(const std::string& text) = 0;
};

}  // namespace com::kelto::starter::game
