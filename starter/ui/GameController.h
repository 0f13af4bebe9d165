#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/KeyboardHook.h"
#include "platform/Process.h"
#include "starter/assistant/game/RoleData.h"
#include "starter/assistant/game/WindowControl.h"
#include "starter/relay/ScheduledExecutor.h"
#include "starter/relay/ServerInfo.h"
#include "starter/ui/ViewController.h"

namespace com::kelto::starter {

class GameAssistant;
class GameProxy;

// The assistant window (layout "game-view"): the options of the role in the game world, kept
// per role in a settings file of the home folder and sent to the game server whenever they
// are loaded or saved. From start() on it also owns what runs while the game is played: the
// relay, the assistant, the Home key and the watchdog that ends the program with the game.
// Threads: the window is touched on the UI thread only; the watchdog's thread checks the relay
// and the game client and may end the program; the keyboard hook's thread only compares the
// key, asks the focus and posts to the UI thread; the relay's worker thread only posts. What
// those threads read is written once in start() and published atomically; there are no locks.
class GameController : public ViewController {
    Q_OBJECT

public:
    // The style class that marks an option as on; nothing else records an option's state.
    static constexpr const char* CHECKBOX_SELECTED_STYLE = "game-checkbox-selected";
    // The key code of Home as the keyboard hook reports it (scan code E0 47).
    static constexpr int HOME_KEY = 0x0E47;
    // The watchdog's first check after start(), and the pause after the end of each check.
    static constexpr std::chrono::seconds FIRST_CHECK{3};
    static constexpr std::chrono::seconds NEXT_CHECK{1};

    // What the relay's listeners reach the window through: each call posts its work to the UI
    // thread and returns at once, and the posted tasks run in the order of the calls.
    class WindowControlImpl final : public game::WindowControl {
    public:
        explicit WindowControlImpl(GameController& controller) : controller_(controller) {}

        // On the UI thread: the role becomes the one in the game world, its class pane shows
        // and its settings file is loaded and sent.
        void setRoleData(const game::RoleData& role) override;
        // On the UI thread: the title shows `text`.
        void setTitle(const std::string& text) override;

    private:
        GameController& controller_;
    };

    // Makes the watchdog's scheduler, whose one thread starts at once; nothing else runs yet.
    GameController();
    // Stops the watchdog and the hook, then closes the relay and waits for its threads.
    ~GameController() override;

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
    // Keeps the two fields on one line (a line break that goes in is dropped), cureRatio to
    // digits only, marks the settings changed on key releases in them, lets the drag pane move
    // the window and makes each option toggle on a click.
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
    // That file's name in the home folder, cache-<id>-<MD5 of the name>; none without a role.
    std::optional<std::string> cacheFileName() const;

    // Puts under `key` whether `label` is on.
    static void getCheckLabel(nlohmann::json& settings, const char* key, const QLabel* label);
    // Turns `label` on or off when `settings` holds a boolean under `key`; else leaves it.
    static void setCheckLabel(const nlohmann::json& settings, const char* key, QLabel* label);
    // A click of any button on `label` toggles it and marks the settings changed.
    void setOnMouseClicked(QLabel* label);

    // The close button's handler: saves, then hides the window. Once the game is started, the
    // window manager's close of the window (WM_DELETE_WINDOW: its close button, Alt+F4) does
    // the same.
    void closeGameWindow();

    // Runs the game with `info`; on the UI thread, once. `window` is the program's primary
    // window, which holds this view from then on. In this order: the watchdog is scheduled
    // (first check in 3 s, then 1 s after the end of each), the Home key is hooked (without
    // it when the hook cannot be registered), the relay and the assistant are made, the
    // assistant's listeners registered and the relay started, which launches the game client.
    // From then on the window manager's close of `window` is the close button's.
    // Returns once the client is launched, without waiting for its connection.
    // Throws std::logic_error when called a second time, and what making the relay or the
    // assistant throws: the steps before stay done, and the watchdog ends the program once a
    // relay exists.
    void start(ServerInfo info, QWidget& window);

    // One check of the watchdog, on its thread: ends the program when the relay is closed or
    // the game client is not running, also when it was never launched. Does nothing before
    // the relay exists.
    void internal();

    // Ends the program with exit status 0: unregisters the hook, stops the watchdog and the
    // relay, then ends the process where it stands, its standard output flushed.
    [[noreturn]] void shutdown();

    // The keyboard hook's listener, on the hook's thread: Home, pressed while the game client
    // or the launcher has the focus, toggles the window on the UI thread. Returns at once.
    void nativeKeyPressed(int keyCode);

    // Whether the window with the focus belongs to the game client or to the launcher; false
    // on any failure.
    bool isTargetProcess() const;

    // On the UI thread: hides the window, saving changed settings first, when it shows; shows
    // it when it is hidden and a role is in the game world.
    void toggleAssistWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Made once on the UI thread and read on other threads: a reader sees none or all of it.
    template <typename T>
    class Published {
    public:
        void publish(std::unique_ptr<T> value) {
            owner_ = std::move(value);
            pointer_.store(owner_.get(), std::memory_order_release);
        }
        T* get() const { return pointer_.load(std::memory_order_acquire); }

    private:
        std::unique_ptr<T> owner_;
        std::atomic<T*> pointer_{nullptr};
    };

    class WindowStage;

    // Runs `task` on the UI thread, after the tasks posted before; any thread. A task still
    // waiting when the controller goes is dropped.
    void post(std::function<void()> task);

    std::atomic<bool> started_{false};
    // The launcher's own process id and the game client's; 0 until start() knows them.
    std::atomic<std::int32_t> pid_{0};
    std::atomic<std::int64_t> gamePID_{0};
    ScheduledExecutor schedule_;
    platform::KeyboardHook hook_;
    std::unique_ptr<WindowControlImpl> control_;
    std::unique_ptr<WindowStage> stage_;
    std::unique_ptr<GameAssistant> ownedAssistant_;
    // Declared after what the relay's threads call into, so the relay goes first.
    Published<GameProxy> proxy_;
    Published<platform::Process> gameProcess_;
    GameAssistant* assistant_ = nullptr;
};

}  // namespace com::kelto::starter
