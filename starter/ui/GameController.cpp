#include "starter/ui/GameController.h"

#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <exception>
#include <nlohmann/json.hpp>
#include <span>
#include <stdexcept>

#include "platform/ProcessEnd.h"
#include "starter/account/AccountProtocol.h"
#include "starter/assistant/GameAssistant.h"
#include "starter/assistant/game/Stage.h"
#include "starter/codec/LogHelper.h"
#include "starter/relay/GameProxy.h"
#include "starter/ui/Digest.h"
#include "starter/ui/HomeFolder.h"
#include "starter/ui/ViewLoader.h"
#include "starter/win32/Kernel32.h"
#include "starter/win32/User32.h"

namespace com::kelto::starter {
namespace {

using game::RoleClass;

struct Option {
    const char* key;
    QLabel* GameController::*label;
};

const Option generalOptions[] = {
    {"pickRed", &GameController::pickRed},
    {"pickBlue", &GameController::pickBlue},
    {"pickSun", &GameController::pickSun},
    {"pickEquip", &GameController::pickEquip},
    {"decompose1", &GameController::decompose1},
    {"decompose2", &GameController::decompose2},
    {"collateBaggage", &GameController::collateBaggage},
    {"autoGuard", &GameController::autoGuard},
    {"followCaptain", &GameController::followCaptain},
    {"autoFightBack", &GameController::autoFightBack},
};

const Option mageOptions[] = {
    {"mageShield", &GameController::mageShield},
    {"autoSummon", &GameController::autoSummon},
};

const Option taoistOptions[] = {
    {"autoSkeleton", &GameController::autoSkeleton},
    {"autoDog", &GameController::autoDog},
    {"autoMoon", &GameController::autoMoon},
    {"autoHolyShield", &GameController::autoHolyShield},
    {"autoGhostShield", &GameController::autoGhostShield},
    {"idleUse", &GameController::idleUse},
    {"wujizhenqi", &GameController::wujizhenqi},
    {"yinyangdaodun", &GameController::yinyangdaodun},
    {"autoRedPoison", &GameController::autoRedPoison},
    {"autoGreenPoison", &GameController::autoGreenPoison},
    {"notPoison", &GameController::notPoison},
    {"cureSelf", &GameController::cureSelf},
    {"curePet", &GameController::curePet},
    {"autoHide", &GameController::autoHide},
};

// Every option, for what is done to all of them alike.
template <typename Visit>
void forEachOption(Visit visit) {
    const std::span<const Option> groups[] = {generalOptions, mageOptions, taoistOptions};
    for (std::span<const Option> group : groups) {
        std::for_each(group.begin(), group.end(), visit);
    }
}

// Shows the options of `group` that `settings` holds as booleans.
void showOptions(GameController& window, const nlohmann::json& settings,
                 std::span<const Option> group) {
    for (const Option& option : group) {
        GameController::setCheckLabel(settings, option.key, window.*option.label);
    }
}

// Puts the state of each option of `group` into `settings`.
void putOptions(const GameController& window, nlohmann::json& settings,
                std::span<const Option> group) {
    for (const Option& option : group) {
        GameController::getCheckLabel(settings, option.key, window.*option.label);
    }
}

// Without the characters up to U+0020 at either end, as the account name is trimmed.
QString trimControls(const QString& text) {
    return QString::fromStdString(trimmed(text.toStdString()));
}

bool isOn(const QLabel* label) {
    return label->property("styleClass")
        .toStringList()
        .contains(QLatin1String(GameController::CHECKBOX_SELECTED_STYLE));
}

void setOn(QLabel* label, bool on) {
    QStringList classes = label->property("styleClass").toStringList();
    const QString selected = QLatin1String(GameController::CHECKBOX_SELECTED_STYLE);
    if (classes.contains(selected) == on) {
        return;
    }
    if (on) {
        classes.append(selected);
    } else {
        classes.removeAll(selected);
    }
    label->setProperty("styleClass", classes);
    // The style sheet matches style classes when a widget is polished.
    label->style()->unpolish(label);
    label->style()->polish(label);
}

}  // namespace

// The primary window as the assistant sees it.
class GameController::WindowStage final : public game::Stage {
public:
    explicit WindowStage(QWidget& window) : window_(&window) {}

    void hide() override {
        if (window_ != nullptr) {
            window_->hide();
        }
    }

private:
    QPointer<QWidget> window_;
};

GameController::GameController() : schedule_(NamedThreadFactory("Watchdog-Thread")) {}

GameController::~GameController() {
    // Nothing may call back into the controller while it goes: the watchdog and the hook stop
    // first; the relay, declared last, goes before what its threads call.
    schedule_.shutdown();
    schedule_.awaitTermination();
    try {
        hook_.unregisterHook();
    } catch (const platform::KeyboardHookError&) {
    }
}

std::vector<ViewController::Field> GameController::fields() {
    std::vector<Field> result = {field("btnClose", btnClose),     field("dragPane", dragPane),
                                 field("titleLabel", titleLabel), field("magePane", magePane),
                                 field("summonList", summonList), field("taoistPane", taoistPane),
                                 field("cureRatio", cureRatio)};
    forEachOption(
        [&](const Option& option) { result.push_back(field(option.key, this->*option.label)); });
    return result;
}

std::vector<ViewController::Handler> GameController::handlers() {
    return {handler("closeGameWindow", &GameController::closeGameWindow)};
}

void GameController::initialize() {
    acceptDigitsOnly(cureRatio);
    takeOneLine(summonList);
    cureRatio->installEventFilter(this);
    summonList->installEventFilter(this);
    installDragHandlers(dragPane);
    forEachOption([this](const Option& option) { setOnMouseClicked(this->*option.label); });
}

bool GameController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease && (watched == cureRatio || watched == summonList)) {
        configChanged = true;
    }
    // The window manager's close (its close button, Alt+F4) is the close button's: left to Qt,
    // it would only hide the window, neither saving nor sending a changed option.
    if (event->type() == QEvent::Close && watched == btnClose->window()) {
        event->ignore();
        closeGameWindow();
        return true;
    }
    return false;
}

void GameController::setOnMouseClicked(QLabel* label) {
    installClickHandler(label, [this, label] {
        setOn(label, !isOn(label));
        configChanged = true;
    });
}

void GameController::setRoleClass() {
    if (!playingRoleData) {
        return;
    }
    RoleClass roleClass = playingRoleData->getRoleClass();
    magePane->setVisible(roleClass == RoleClass::Mage);
    taoistPane->setVisible(roleClass == RoleClass::Taoist);
}

void GameController::loadConfig() {
    const std::optional<std::string> name = cacheFileName();
    if (!name) {
        return;
    }
    // A file that is missing, damaged or cannot be read, or one the assistant cannot send,
    // ends the load without a message.
    const std::optional<std::string> bytes = readHomeFile(*name);
    if (!bytes) {
        return;
    }
    std::optional<nlohmann::json> settings = readSettingsFile(*bytes);
    if (!settings) {
        return;
    }
    try {
        showOptions(*this, *settings, generalOptions);
        RoleClass roleClass = playingRoleData->getRoleClass();
        if (roleClass == RoleClass::Mage) {
            showOptions(*this, *settings, mageOptions);
            auto list = settings->find("summonList");
            if (list != settings->end() && list->is_string()) {
                QString text = trimControls(QString::fromStdString(list->get<std::string>()));
                summonList->setText(text);
                *list = text.toStdString();
            }
        } else if (roleClass == RoleClass::Taoist) {
            showOptions(*this, *settings, taoistOptions);
            int shown = 1;
            auto ratio = settings->find("cureRatio");
            if (ratio != settings->end() && ratio->is_number()) {
                double whole = std::trunc(ratio->get<double>());
                if (whole >= 1 && whole <= 99) {
                    shown = static_cast<int>(whole);
                }
            }
            cureRatio->setText(QString::number(shown));
        }
        if (assistant_ != nullptr) {
            assistant_->activate(*settings, roleClass);
        }
    } catch (const std::exception&) {
    }
}

void GameController::doSave() {
    if (!configChanged || !playingRoleData) {
        return;
    }
    nlohmann::json settings = nlohmann::json::object();
    putOptions(*this, settings, generalOptions);
    RoleClass roleClass = playingRoleData->getRoleClass();
    if (roleClass == RoleClass::Mage) {
        putOptions(*this, settings, mageOptions);
        QString text = trimControls(summonList->text()).left(30);
        summonList->setText(text);
        settings["summonList"] = text.toStdString();
    } else if (roleClass == RoleClass::Taoist) {
        putOptions(*this, settings, taoistOptions);
        bool ok = false;
        int ratio = cureRatio->text().toInt(&ok, 10);
        ratio = ok ? std::clamp(ratio, 1, 99) : 1;
        cureRatio->setText(QString::number(ratio));
        settings["cureRatio"] = ratio;
    }
    // The new file replaces the old one only once it is written whole, so a failed write
    // leaves the role's last settings in place. A failure is skipped: the send goes on.
    writeHomeFile(*cacheFileName(), settings.dump());
    try {
        if (assistant_ != nullptr) {
            assistant_->activate(settings, roleClass);
        }
    } catch (const std::exception& e) {
        LogHelper::println(e);
    }
    configChanged = false;
}

std::optional<QString> GameController::getCacheFile() const {
    const std::optional<std::string> name = cacheFileName();
    if (!name) {
        return std::nullopt;
    }
    return homeFolderPath() + QString::fromStdString(*name);
}

std::optional<std::string> GameController::cacheFileName() const {
    if (!playingRoleData) {
        return std::nullopt;
    }
    return QStringLiteral("cache-%1-%2")
        .arg(QString::number(playingRoleData->getId()),
             getMD5Hash(QString::fromStdString(playingRoleData->getName())))
        .toStdString();
}

void GameController::getCheckLabel(nlohmann::json& settings, const char* key, const QLabel* label) {
    settings[key] = isOn(label);
}

void GameController::setCheckLabel(const nlohmann::json& settings, const char* key, QLabel* label) {
    auto value = settings.find(key);
    if (value != settings.end() && value->is_boolean()) {
        setOn(label, value->get<bool>());
    }
}

void GameController::closeGameWindow() {
    doSave();
    btnClose->window()->hide();
}

void GameController::start(ServerInfo info, QWidget& window) {
    if (started_.exchange(true)) {
        throw std::logic_error("the game is started already");
    }
    window.installEventFilter(this);
    schedule_.scheduleWithFixedDelay([this] { internal(); }, FIRST_CHECK, NEXT_CHECK);
    try {
        hook_.registerHook([this](int keyCode) { nativeKeyPressed(keyCode); });
    } catch (const platform::KeyboardHookError&) {
        // Without the hook Home does nothing; the game runs all the same.
    }
    proxy_.publish(std::make_unique<GameProxy>());
    GameProxy& relay = *proxy_.get();
    control_ = std::make_unique<WindowControlImpl>(*this);
    stage_ = std::make_unique<WindowStage>(window);
    ownedAssistant_ = std::make_unique<GameAssistant>(
        *stage_, [this](std::function<void()> task) { post(std::move(task)); }, relay, *control_);
    assistant_ = ownedAssistant_.get();
    pid_ = static_cast<std::int32_t>(win32::Kernel32::INSTANCE.GetCurrentProcessId());
    // The listeners are in place before the first byte can come.
    assistant_->initialize();
    std::unique_ptr<platform::Process> process = relay.start(std::move(info));
    if (process) {
        gamePID_ = process->pid();
    }
    gameProcess_.publish(std::move(process));
}

void GameController::internal() {
    GameProxy* relay = proxy_.get();
    if (relay == nullptr) {
        return;
    }
    if (relay->isClosed()) {
        shutdown();
    }
    const platform::Process* process = gameProcess_.get();
    if (process == nullptr || !process->isAlive()) {
        shutdown();
    }
}

void GameController::shutdown() {
    try {
        hook_.unregisterHook();
    } catch (const std::exception&) {
        // The process ends all the same, and the hook with it.
    }
    schedule_.shutdown();
    if (GameProxy* relay = proxy_.get()) {
        relay->shutdown();
    }
    // The relay's threads may still be decoding and the UI thread runs: the process ends
    // where it stands, without the static destructors (the codec's registry, Qt's) that
    // those threads still use.
    platform::endProcess(0);
}

void GameController::nativeKeyPressed(int keyCode) {
    // Compared first: every other key costs nothing more.
    if (keyCode != HOME_KEY || !isTargetProcess()) {
        return;
    }
    post([this] { toggleAssistWindow(); });
}

bool GameController::isTargetProcess() const {
    try {
        const std::uint64_t window = win32::User32::INSTANCE.GetForegroundWindow();
        std::uint32_t processId = 0;
        if (win32::User32::INSTANCE.GetWindowThreadProcessId(window, &processId) == 0) {
            return false;
        }
        return static_cast<std::int64_t>(processId) == gamePID_.load() ||
               static_cast<std::int32_t>(processId) == pid_.load();
    } catch (...) {
        return false;
    }
}

void GameController::toggleAssistWindow() {
    QWidget* window = btnClose->window();
    if (window->isVisible()) {
        doSave();
        window->hide();
    } else if (assistant_ != nullptr && assistant_->isPlaying()) {
        window->show();
    }
}

void GameController::post(std::function<void()> task) {
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

void GameController::WindowControlImpl::setRoleData(const game::RoleData& role) {
    controller_.post([&window = controller_, role] {
        window.playingRoleData = role;
        window.setRoleClass();
        window.loadConfig();
    });
}

void GameController::WindowControlImpl::setTitle(const std::string& text) {
    controller_.post([&window = controller_, title = QString::fromStdString(text)] {
        window.titleLabel->setText(title);
    });
}

}  // namespace com::kelto::starter
