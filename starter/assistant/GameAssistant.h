#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json_fwd.hpp>

#include "starter/assistant/game/RoleClass.h"
#include "starter/assistant/game/RoleData.h"
#include "starter/assistant/game/Stage.h"
#include "starter/assistant/game/WindowControl.h"
#include "starter/relay/GameContext.h"
#include "starter/relay/PacketListener.h"

namespace com::kelto::starter {

// The in-game assistant's model: follows the account's roles from the server's packets and
// sends a role's options to the game server as the settings packet 激活扩展设置.
// The role calls run on the relay's worker thread, initialize() and activate() on the UI thread;
// isPlaying() may be called from any thread.
class GameAssistant {
public:
    // `stage`, `context` and `control` outlive the assistant; `postToUi` reaches `stage`.
    GameAssistant(game::Stage& stage, game::PostToUi postToUi, GameContext& context,
                  game::WindowControl& control);

    GameAssistant(const GameAssistant&) = delete;
    GameAssistant& operator=(const GameAssistant&) = delete;

    // Registers the three role listeners; before the relay starts.
    void initialize();
    // Makes a `Listener` and registers it with the decoder of its packet type's side. A failure
    // (construction, a type without descriptor, registration) only leaves it unregistered.
    template <typename Listener>
    void loadListeners() {
        loadListener([] { return std::make_shared<Listener>(); });
    }

    // The account is at role selection with `roles`: they become known, no role is in the game
    // world, and the window is hidden (posted to the UI thread).
    void onSelectingRole(const game::RoleMap& roles);
    // The role `roleId` entered the game world: it becomes the role in the world when known
    // (and playing is set); else there is no role in the world and playing stays as it was.
    void onEnteringGame(std::int32_t roleId);
    // A role was created: it becomes known, replacing a known role of the same id.
    void onCreatingRole(const game::RoleData& role);

    bool isPlaying() const { return playing_.load(); }
    // The role in the game world; worker thread only.
    const std::optional<game::RoleData>& getRoleData() const { return roleData_; }
    game::WindowControl& getControl() const { return control_; }

    // Sends the settings packet for a role of `roleClass` with the options in `settings` (an
    // object of option keys). Throws std::invalid_argument, sending nothing, for a Taoist
    // without an integer `cureRatio` of 32 bits, and for a Mage with `autoSummon` on and a
    // `summonList` that is not a text. Passes on what sendToServer throws.
    void activate(const nlohmann::json& settings, game::RoleClass roleClass);

    // 1 << bit when `settings` holds the boolean true under `key`, else 0.
    static int getConfigBit(const nlohmann::json& settings, std::string_view key, int bit);

private:
    void loadListener(const std::function<std::shared_ptr<PacketListener>()>& make);

    std::atomic<bool> playing_{false};
    game::Stage& stage_;
    game::PostToUi postToUi_;
    GameContext& context_;
    game::WindowControl& control_;
    std::unordered_map<std::int32_t, game::RoleData> allRoleData_;  // never emptied
    std::optional<game::RoleData> roleData_;
};

// The settings a role's settings file holds, as the window shows them and hands them to
// GameAssistant::activate: the file's `bytes` read as one JSON object. Nothing when they are
// anything else. Never fails.
std::optional<nlohmann::json> readSettingsFile(std::string_view bytes);

}  // namespace com::kelto::starter
