#pragma once

#include <QByteArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "starter/assistant/game/RoleData.h"
#include "starter/ui/ViewController.h"

namespace com::kelto::starter {

class GameAssistant;

// The assistant window (layout "game-view"): the options of the role in the game world, kept
// per role in a settings file of the home folder and sent to the game server whenever they
// are loaded or saved. UI thread only.
class GameController : public ViewController {
    Q_OBJECT

public:
    // The style class that marks an option as on; nothing else records an option's state.
    static constexpr const char* CHECKBOX_SELECTED_STYLE = "game-checkbox-selected";

    QPushButton* btnClose = nullptr;
    QWidget* dragPane = nullptr;
    QLabel* titleLabel = nullptr;
    QLabel* pickRed = nullptr;
    QLabel* pickBlue = nullptr;
    QLabel* pickSun = nullptr;
    QLabel* pickEquip = nullptr;
    QLabel* decompose1 = nullptr;
    QLabel* decompose2 = nullptr;
    QLabel* collateBaggage = nullptr;
    QLabel* autoGuard = nullptr;
    QLabel* followCaptain = nullptr;
    QLabel* autoFightBack = nullptr;
    QWidget* magePane = nullptr;
    QLabel* mageShield = nullptr;
    QLabel* autoSummon = nullptr;
    QLineEdit* summonList = nullptr;
    QWidget* taoistPane = nullptr;
    QLabel* autoSkeleton = nullptr;
    QLabel* autoDog = nullptr;
    QLabel* autoMoon = nullptr;
    QLabel* autoHolyShield = nullptr;
    QLabel* autoGhostShield = nullptr;
    QLabel* idleUse = nullptr;
    QLabel* wujizhenqi = nullptr;
    QLabel* yinyangdaodun = nullptr;
    QLabel* autoRedPoison = nullptr;
    QLabel* autoGreenPoison = nullptr;
    QLabel* notPoison = nullptr;
    QLabel* cureSelf = nullptr;
    QLabel* curePet = nullptr;
    QLabel* autoHide = nullptr;
    QLineEdit* cureRatio = nullptr;
    // The role in the game world.
    std::optional<game::RoleData> playingRoleData;
    // Some option or text changed since the last save.
    bool configChanged = false;

    // The assistant that sends the settings; it outlives the controller. Without one nothing
    // is sent.
    void setAssistant(GameAssistant* assistant) { assistant_ = assistant; }

    std::vector<Field> fields() override;
    std::vector<Handler> handlers() override;
    // Gives cureRatio its digits-only filter, marks the settings changed on key releases in
    // the two fields, lets the drag pane move the window and makes each option toggle on a
    // click.
    void initialize() override;

    // Shows the pane of the role's class: mage or taoist, none for the other classes.
    void setRoleClass();
    // Shows the role's settings file and sends it. Without a role or a file nothing happens;
    // a file that cannot be read or sent ends the load silently, what was shown staying.
    void loadConfig();
    // When something changed, writes the window's settings to the role's file and sends them.
    // A file that cannot be written is skipped; the settings are sent all the same.
    void doSave();
    // The role's settings file: home/.kelto/cache-<id>-<MD5 of the name>; none without a role.
    std::optional<QString> getCacheFile() const;

    // The MD5 of the UTF-8 bytes of `text`, in lower-case hexadecimal.
    static QString getMD5Hash(const QString& text);
    // Two lower-case hexadecimal digits per byte, high nibble first.
    static QString bytesToHex(const QByteArray& bytes);
    // Puts under `key` whether `label` is on.
    static void getCheckLabel(nlohmann::json& settings, const char* key, const QLabel* label);
    // Turns `label` on or off when `settings` holds a boolean under `key`; else leaves it.
    static void setCheckLabel(const nlohmann::json& settings, const char* key, QLabel* label);
    // A click of any button on `label` toggles it and marks the settings changed.
    void setOnMouseClicked(QLabel* label);

    // The close button's handler: saves, then hides the window.
    void closeGameWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    GameAssistant* assistant_ = nullptr;
};

}  // namespace com::kelto::starter
