#include "starter/ui/GameController.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStyle>
#include <QValidator>
#include <algorithm>
#include <cmath>
#include <exception>
#include <nlohmann/json.hpp>
#include <span>

#include "starter/assistant/GameAssistant.h"
#include "starter/codec/LogHelper.h"
#include "starter/ui/ViewLoader.h"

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

// Accepts only texts of the ASCII digits 0 to 9, the empty text included. The program puts
// only such texts into the field, so this refuses exactly the edits that insert anything else;
// deleting from a text of digits leaves digits and always passes.
class DigitsValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int&) const override {
        bool digits =
            std::all_of(input.begin(), input.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        return digits ? Acceptable : Invalid;
    }
};

// Without the characters up to U+0020 at either end.
QString trimControls(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20) {
        ++begin;
    }
    while (end > begin && text[end - 1].unicode() <= 0x20) {
        --end;
    }
    return text.mid(begin, end - begin);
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
    cureRatio->setValidator(new DigitsValidator(cureRatio));
    cureRatio->installEventFilter(this);
    summonList->installEventFilter(this);
    installDragHandlers(dragPane);
    forEachOption([this](const Option& option) { setOnMouseClicked(this->*option.label); });
}

bool GameController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease && (watched == cureRatio || watched == summonList)) {
        configChanged = true;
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
    std::optional<QString> path = getCacheFile();
    if (!path || !QFileInfo::exists(*path)) {
        return;
    }
    // An unreadable file, or one the assistant cannot send, ends the load without a message.
    try {
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly)) {
            return;
        }
        QByteArray bytes = file.readAll();
        nlohmann::json settings = nlohmann::json::parse(bytes.begin(), bytes.end());
        if (!settings.is_object()) {
            return;
        }
        showOptions(*this, settings, generalOptions);
        RoleClass roleClass = playingRoleData->getRoleClass();
        if (roleClass == RoleClass::Mage) {
            showOptions(*this, settings, mageOptions);
            auto list = settings.find("summonList");
            if (list != settings.end() && list->is_string()) {
                QString text = trimControls(QString::fromStdString(list->get<std::string>()));
                summonList->setText(text);
                *list = text.toStdString();
            }
        } else if (roleClass == RoleClass::Taoist) {
            showOptions(*this, settings, taoistOptions);
            int shown = 1;
            auto ratio = settings.find("cureRatio");
            if (ratio != settings.end() && ratio->is_number()) {
                double whole = std::trunc(ratio->get<double>());
                if (whole >= 1 && whole <= 99) {
                    shown = static_cast<int>(whole);
                }
            }
            cureRatio->setText(QString::number(shown));
        }
        if (assistant_ != nullptr) {
            assistant_->activate(settings, roleClass);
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
    QSaveFile file(*getCacheFile());
    if (file.open(QIODevice::WriteOnly)) {
        std::string bytes = settings.dump();
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        file.commit();
    }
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
    if (!playingRoleData) {
        return std::nullopt;
    }
    return QStringLiteral("%1/.kelto/cache-%2-%3")
        .arg(QDir::homePath(), QString::number(playingRoleData->getId()),
             getMD5Hash(QString::fromStdString(playingRoleData->getName())));
}

QString GameController::getMD5Hash(const QString& text) {
    return bytesToHex(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5));
}

QString GameController::bytesToHex(const QByteArray& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    QString hex;
    hex.reserve(bytes.size() * 2);
    for (char byte : bytes) {
        auto value = static_cast<unsigned char>(byte);
        hex.append(QLatin1Char(digits[value >> 4]));
        hex.append(QLatin1Char(digits[value & 0x0F]));
    }
    return hex;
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

}  // namespace com::kelto::starter
