// The assistant window on the offscreen platform: its layout, the options' clicks, the input
// rules of its two fields and the per-role settings files, saved and loaded through a real
// assistant over a relay that records what would go to the game server; what a user who means
// harm puts in a settings file's place, or the folder's, and a full disk.

#include <sys/stat.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include <nlohmann/json.hpp>

#include "starter/assistant/GameAssistant.h"
#include "starter/ui/Digest.h"
#include "starter/ui/GameController.h"
#include "starter/ui/ViewLoader.h"
#include "tests/assistant/Fakes.h"
#include "tests/support/Standing.h"
#include "tests/ui/HostileHome.h"
#include "tests/ui/ProgramStyle.h"
#include "tests/ui/RecordingContext.h"

namespace com::kelto::starter {
namespace {

using game::RoleClass;
using ::kelto::test::Standing;
using nlohmann::json;

game::RoleData role(std::int32_t id, const std::string& name, RoleClass roleClass) {
    game::RoleData data;
    data.setId(id);
    data.setName(name);
    data.setRoleClass(roleClass);
    data.setLevel(30);
    return data;
}

bool isOn(const QLabel* label) {
    return label->property("styleClass").toStringList().contains(u"game-checkbox-selected");
}

const char* const GENERAL_KEYS[] = {"pickRed",       "pickBlue",     "pickSun",        "pickEquip",
                                    "decompose1",    "decompose2",   "collateBaggage", "autoGuard",
                                    "followCaptain", "autoFightBack"};

// What a save writes for a role of a class without class options: every general option, those
// in `on` true.
json generalOptionsWith(std::initializer_list<const char*> on) {
    json settings = json::object();
    for (const char* key : GENERAL_KEYS) {
        settings[key] = false;
    }
    for (const char* key : on) {
        settings[key] = true;
    }
    return settings;
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ino_t inodeOf(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

void paste(QLineEdit* field, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    field->paste();
}

}  // namespace

class GameViewTest : public QObject {
    Q_OBJECT

    std::optional<QTemporaryDir> home;
    View view;
    GameController* game = nullptr;
    sample::FakeStage stage;
    sample::FakeControl control;
    sample::RecordingContext context;
    std::optional<GameAssistant> assistant;

    QLabel* option(const QString& id) { return view.root->findChild<QLabel*>(id); }
    QString kelto() const { return home->path() + QStringLiteral("/.kelto"); }

    // The role enters the game world, as the window's control does it.
    void enter(const game::RoleData& data) {
        game->playingRoleData = data;
        game->setRoleClass();
        game->loadConfig();
    }
    void writeFile(const game::RoleData& data, const QByteArray& content) {
        game->playingRoleData = data;
        QFile file(*game->getCacheFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // The current role's file as JSON; null when there is none.
    json readFile() {
        QFile file(*game->getCacheFile());
        if (!file.open(QIODevice::ReadOnly)) {
            return nullptr;
        }
        return json::parse(file.readAll().toStdString());
    }

private slots:
    void initTestCase() {
        QApplication::setQuitOnLastWindowClosed(false);
        QVERIFY(sample::applyProgramStyle());
    }

    void init() {
        home.emplace();
        QVERIFY(home->isValid());
        qputenv("HOME", home->path().toLocal8Bit());
        QVERIFY(QDir(home->path()).mkdir(QStringLiteral(".kelto")));
        view = loadView(QStringLiteral("game-view"));
        game = qobject_cast<GameController*>(view.controller);
        QVERIFY(game != nullptr);
        context.sent.clear();
        context.connected = true;
        assistant.emplace(
            stage, [](std::function<void()>) {}, context, control);
        game->setAssistant(&*assistant);
        view.root->show();
    }

    void cleanup() {
        view = {};
        assistant.reset();
        home.reset();
    }

    // ---- the layout ----

    void optionLabelsStartOffWithTheirTexts_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pane");
        const char* const rows[][3] = {
            {"pickRed", "拾取红药", "gameWindow"},
            {"pickBlue", "拾取蓝药", "gameWindow"},
            {"pickSun", "拾取太阳", "gameWindow"},
            {"pickEquip", "拾取装备", "gameWindow"},
            {"decompose1", "分解垃圾", "gameWindow"},
            {"decompose2", "分解赭窟", "gameWindow"},
            {"collateBaggage", "整理背包", "gameWindow"},
            {"autoGuard", "召唤魔卫", "gameWindow"},
            {"followCaptain", "跟随队长", "gameWindow"},
            {"autoFightBack", "自动反击", "gameWindow"},
            {"mageShield", "魔法护盾", "magePane"},
            {"autoSummon", "自动诱惑", "magePane"},
            {"autoSkeleton", "召唤骷髅", "taoistPane"},
            {"autoDog", "召唤神兽", "taoistPane"},
            {"autoMoon", "召唤月灵", "taoistPane"},
            {"autoHolyShield", "神圣战甲", "taoistPane"},
            {"autoGhostShield", "幽灵护盾", "taoistPane"},
            {"idleUse", "空闲使用", "taoistPane"},
            {"wujizhenqi", "无极真气", "taoistPane"},
            {"yinyangdaodun", "阴阳道盾", "taoistPane"},
            {"autoRedPoison", "自动红毒", "taoistPane"},
            {"autoGreenPoison", "自动绿毒", "taoistPane"},
            {"notPoison", "不毒小怪", "taoistPane"},
            {"cureSelf", "治愈自身", "taoistPane"},
            {"curePet", "治愈宠物", "taoistPane"},
            {"autoHide", "自动隐身", "taoistPane"},
        };
        for (const auto& row : rows) {
            QTest::newRow(row[0]) << QString::fromUtf8(row[0]) << QString::fromUtf8(row[1])
                                  << QString::fromUtf8(row[2]);
        }
    }

    void optionLabelsStartOffWithTheirTexts() {
        QFETCH(QString, id);
        QFETCH(QString, text);
        QFETCH(QString, pane);
        QLabel* label = option(id);
        QVERIFY(label != nullptr);
        QCOMPARE(label->text(), text);
        QCOMPARE(label->parent()->objectName(), pane);
        QCOMPARE(label->property("styleClass").toStringList(), QStringList{u"game-checkbox"_qs});
    }

    void layoutShowsTitleCaptionsFieldsAndTheTaoistPane() {
        QCOMPARE(game->titleLabel->text(), u"未知角色(0级)"_qs);
        QCOMPARE(game->titleLabel->parent(), game->dragPane);
        QCOMPARE(game->titleLabel->mapTo(view.root.get(), QPoint(0, 0)), QPoint(46, 11));
        QCOMPARE(view.root->property("styleClass").toStringList(), QStringList{u"login-window"_qs});
        QStringList texts;
        for (QLabel* label : view.root->findChildren<QLabel*>()) {
            texts << label->text();
        }
        for (const QString& caption :
             {u"背包设置："_qs, u"挂机设置："_qs, u"职业设置："_qs, u"治愈阈值"_qs,
              u"提示：治愈阈值为1-99之间数值"_qs, u"提示：多个怪物用英文逗号分割"_qs}) {
            QVERIFY2(texts.contains(caption), qPrintable(caption));
        }
        for (QLineEdit* field : {game->cureRatio, game->summonList}) {
            QVERIFY(field->text().isEmpty());
            QCOMPARE(field->property("styleClass").toStringList(),
                     QStringList{u"text-input-small"_qs});
        }
        QCOMPARE(game->cureRatio->parent(), game->taoistPane);
        QCOMPARE(game->summonList->parent(), game->magePane);
        QVERIFY(!game->taoistPane->isHidden());
        QVERIFY(game->magePane->isHidden());
        QVERIFY(!game->configChanged);
    }

    // ---- clicks and input ----

    void clickTogglesTheOptionAndMarksAChange_data() {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("left") << Qt::LeftButton;
        QTest::newRow("right") << Qt::RightButton;
    }

    void clickTogglesTheOptionAndMarksAChange() {
        QFETCH(Qt::MouseButton, button);
        QTest::mouseClick(game->autoDog, button);
        QVERIFY(isOn(game->autoDog));
        QVERIFY(game->configChanged);
        game->configChanged = false;
        QTest::mouseClick(game->autoDog, button);
        QVERIFY(!isOn(game->autoDog));
        QCOMPARE(game->autoDog->property("styleClass").toStringList(),
                 QStringList{u"game-checkbox"_qs});
        QVERIFY(game->configChanged);
    }

    void cureRatioTakesOnlyDigits_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<std::function<void(QLineEdit*)>>("edit");
        QTest::addColumn<QString>("after");
        using Edit = std::function<void(QLineEdit*)>;
        QTest::newRow("typed letter")
            << u"4"_qs << Edit([](QLineEdit* f) { QTest::keyClicks(f, "a"); }) << u"4"_qs;
        QTest::newRow("typed digit")
            << u"4"_qs << Edit([](QLineEdit* f) { QTest::keyClicks(f, "2"); }) << u"42"_qs;
        QTest::newRow("pasted digits")
            << u""_qs << Edit([](QLineEdit* f) { f->insert("37"); }) << u"37"_qs;
        QTest::newRow("pasted digit and letter")
            << u"5"_qs << Edit([](QLineEdit* f) { f->insert("3x"); }) << u"5"_qs;
        QTest::newRow("pasted non-ASCII digit")
            << u"5"_qs << Edit([](QLineEdit* f) { f->insert(u"٣"_qs); }) << u"5"_qs;
        QTest::newRow("pasted digits around a line break")
            << u"4"_qs << Edit([](QLineEdit* f) { paste(f, u"\r\n2\n"_qs); }) << u"42"_qs;
        QTest::newRow("pasted line break and letter")
            << u"4"_qs << Edit([](QLineEdit* f) { paste(f, u"2\nx"_qs); }) << u"4"_qs;
        QTest::newRow("deleted") << u"12"_qs << Edit([](QLineEdit* f) {
            QTest::keyClick(f, Qt::Key_Backspace);
        }) << u"1"_qs;
    }

    void cureRatioTakesOnlyDigits() {
        QFETCH(QString, before);
        QFETCH(std::function<void(QLineEdit*)>, edit);
        QFETCH(QString, after);
        game->cureRatio->setText(before);
        game->cureRatio->setFocus();
        edit(game->cureRatio);
        QCOMPARE(game->cureRatio->text(), after);
    }

    // A line break in what goes into the summon list is dropped, the names around it kept.
    void summonListTakesNoLineBreak_data() {
        QTest::addColumn<QString>("pasted");
        QTest::newRow("CR") << u"鹿,\r羊"_qs;
        QTest::newRow("LF") << u"鹿,\n羊"_qs;
        QTest::newRow("CRLF") << u"鹿,\r\n羊\r\n"_qs;
    }

    void summonListTakesNoLineBreak() {
        QFETCH(QString, pasted);
        game->summonList->setFocus();
        paste(game->summonList, pasted);
        QCOMPARE(game->summonList->text(), u"鹿,羊"_qs);
    }

    void keyReleaseInEitherFieldMarksAChange_data() {
        QTest::addColumn<QString>("id");
        QTest::newRow("cureRatio") << u"cureRatio"_qs;
        QTest::newRow("summonList") << u"summonList"_qs;
    }

    void keyReleaseInEitherFieldMarksAChange() {
        QFETCH(QString, id);
        auto* field = view.root->findChild<QLineEdit*>(id);
        QTest::keyPress(field, Qt::Key_Shift);
        QVERIFY(!game->configChanged);
        QTest::keyRelease(field, Qt::Key_Shift);
        QVERIFY(game->configChanged);
    }

    void setRoleClassShowsThePaneOfTheClass_data() {
        QTest::addColumn<RoleClass>("roleClass");
        QTest::addColumn<bool>("mage");
        QTest::addColumn<bool>("taoist");
        QTest::newRow("mage") << RoleClass(RoleClass::Mage) << true << false;
        QTest::newRow("taoist") << RoleClass(RoleClass::Taoist) << false << true;
        QTest::newRow("warrior") << RoleClass(RoleClass::Warrior) << false << false;
        QTest::newRow("unknown") << RoleClass(RoleClass::Unknown) << false << false;
    }

    void setRoleClassShowsThePaneOfTheClass() {
        QFETCH(RoleClass, roleClass);
        QFETCH(bool, mage);
        QFETCH(bool, taoist);
        game->playingRoleData = role(1, "r", RoleClass::Mage);
        game->setRoleClass();
        game->playingRoleData = role(1, "r", roleClass);
        game->setRoleClass();
        QCOMPARE(!game->magePane->isHidden(), mage);
        QCOMPARE(!game->taoistPane->isHidden(), taoist);
        // Without a role the panes stay as they are.
        game->playingRoleData.reset();
        game->setRoleClass();
        QCOMPARE(!game->magePane->isHidden(), mage);
        QCOMPARE(!game->taoistPane->isHidden(), taoist);
    }

    // ---- saving ----

    void cureRatioIsSavedWithinOneTo99_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("saved");
        QTest::newRow("0") << u"0"_qs << 1;
        QTest::newRow("100") << u"100"_qs << 99;
        QTest::newRow("empty") << u""_qs << 1;
        QTest::newRow("007") << u"007"_qs << 7;
        QTest::newRow("eleven digits") << u"12345678901"_qs << 1;
        QTest::newRow("50") << u"50"_qs << 50;
    }

    void cureRatioIsSavedWithinOneTo99() {
        QFETCH(QString, text);
        QFETCH(int, saved);
        enter(role(5, "道士", RoleClass::Taoist));
        game->cureRatio->setText(text);
        QTest::mouseClick(game->cureSelf, Qt::LeftButton);
        game->doSave();
        QCOMPARE(game->cureRatio->text(), QString::number(saved));
        QCOMPARE(context.sent.size(), std::size_t{1});
        QCOMPARE(context.sent[0].text, std::to_string(saved));
        QCOMPARE(context.sent[0].classOptions, 1 << 11);
        json file = readFile();
        QVERIFY(file.at("cureRatio") == json(saved));
        QVERIFY(file.at("cureSelf") == json(true));
        QCOMPARE(file.size(), std::size_t{10 + 14 + 1});
        QVERIFY(!game->configChanged);
    }

    void summonListIsTrimmedAndCutTo30() {
        enter(role(6, "法师", RoleClass::Mage));
        QTest::mouseClick(game->autoSummon, Qt::LeftButton);
        QString names = QString(35, QChar(u'鹿'));
        names[29] = u'羊';
        game->summonList->setText(u" \t"_qs + names + u"  "_qs);
        game->doSave();
        const QString kept = names.left(30);
        QCOMPARE(game->summonList->text(), kept);
        QCOMPARE(context.sent.size(), std::size_t{1});
        QCOMPARE(context.sent[0].text, kept.toStdString());
        json file = readFile();
        QVERIFY(file.at("summonList") == json(kept.toStdString()));
        QCOMPARE(file.size(), std::size_t{10 + 3});
        // Compact: no whitespace between the tokens.
        QFile raw(*game->getCacheFile());
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QVERIFY(!raw.readAll().contains(", "));
    }

    void warriorFileHoldsOnlyTheGeneralKeys() {
        enter(role(7, "战士", RoleClass::Warrior));
        QTest::mouseClick(game->pickSun, Qt::LeftButton);
        QTest::mouseClick(game->autoDog, Qt::LeftButton);
        game->doSave();
        const json expected = generalOptionsWith({"pickSun"});
        QVERIFY(readFile() == expected);
        QCOMPARE(context.sent.size(), std::size_t{1});
        QCOMPARE(context.sent[0].general, 1 << 2);
        QCOMPARE(context.sent[0].classOptions, 0);
    }

    void closingWithoutAChangeWritesAndSendsNothing() {
        enter(role(8, "r", RoleClass::Taoist));
        game->closeGameWindow();
        QVERIFY(view.root->isHidden());
        QVERIFY(!QFile::exists(*game->getCacheFile()));
        QVERIFY(context.sent.empty());
    }

    void closingAfterAChangeSavesThenHides() {
        enter(role(8, "r", RoleClass::Taoist));
        QTest::mouseClick(game->pickRed, Qt::LeftButton);
        QTest::mouseClick(game->btnClose, Qt::LeftButton);
        QVERIFY(view.root->isHidden());
        QVERIFY(readFile().at("pickRed") == json(true));
        QCOMPARE(context.sent.size(), std::size_t{1});
    }

    void changeWithoutARoleSavesNothing() {
        QTest::mouseClick(game->pickRed, Qt::LeftButton);
        game->doSave();
        QVERIFY(context.sent.empty());
        QVERIFY(game->configChanged);
        QVERIFY(QDir(kelto()).isEmpty());
    }

    void unwritableFileStillSendsAndClearsTheChange() {
        enter(role(9, "r", RoleClass::Warrior));
        QVERIFY(QDir(kelto()).removeRecursively());
        QTest::mouseClick(game->pickRed, Qt::LeftButton);
        game->doSave();
        QCOMPARE(context.sent.size(), std::size_t{1});
        QVERIFY(!game->configChanged);
        QVERIFY(!QFile::exists(*game->getCacheFile()));
    }

    void failedSendStaysInside() {
        enter(role(10, "r", RoleClass::Taoist));
        context.connected = false;
        QTest::mouseClick(game->pickRed, Qt::LeftButton);
        game->doSave();
        QVERIFY(!game->configChanged);
        QVERIFY(readFile().at("pickRed") == json(true));
        game->loadConfig();
        QVERIFY(context.sent.empty());
    }

    // ---- loading ----

    void roleWithoutAFileKeepsTheOptionsAndSavesThemUnderItself() {
        game::RoleData first = role(11, "一", RoleClass::Warrior);
        game::RoleData second = role(12, "二", RoleClass::Warrior);
        enter(first);
        QTest::mouseClick(game->pickRed, Qt::LeftButton);
        game->doSave();
        context.sent.clear();
        enter(second);
        QVERIFY(context.sent.empty());
        QVERIFY(isOn(game->pickRed));
        QVERIFY(!game->configChanged);
        QVERIFY(!QFile::exists(*game->getCacheFile()));
        QTest::mouseClick(game->pickBlue, Qt::LeftButton);
        game->doSave();
        json file = readFile();
        QVERIFY(file.at("pickRed") == json(true));
        QVERIFY(file.at("pickBlue") == json(true));
    }

    void loadedCureRatio_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("sends");
        QTest::newRow("150") << QByteArray(R"({"cureRatio":150})") << u"1"_qs << true;
        QTest::newRow("50.5") << QByteArray(R"({"cureRatio":50.5})") << u"50"_qs << false;
        QTest::newRow("42") << QByteArray(R"({"cureRatio":42})") << u"42"_qs << true;
        QTest::newRow("text") << QByteArray(R"({"cureRatio":"42"})") << u"1"_qs << false;
        QTest::newRow("missing") << QByteArray(R"({})") << u"1"_qs << false;
    }

    void loadedCureRatio() {
        QFETCH(QByteArray, content);
        QFETCH(QString, shown);
        QFETCH(bool, sends);
        game::RoleData taoist = role(13, "道", RoleClass::Taoist);
        writeFile(taoist, content);
        enter(taoist);
        QCOMPARE(game->cureRatio->text(), shown);
        QCOMPARE(context.sent.size(), std::size_t{sends ? 1U : 0U});
        if (sends) {
            QCOMPARE(context.sent[0].text, json::parse(content.toStdString())["cureRatio"].dump());
        }
        QVERIFY(!game->configChanged);
    }

    void loadedSummonListIsTrimmedAndSent() {
        game::RoleData mage = role(14, "法", RoleClass::Mage);
        writeFile(mage, R"({"autoSummon":true,"mageShield":true,"summonList":"  鹿,羊 "})");
        enter(mage);
        QCOMPARE(game->summonList->text(), u"鹿,羊"_qs);
        QVERIFY(isOn(game->autoSummon));
        QVERIFY(isOn(game->mageShield));
        QCOMPARE(context.sent.size(), std::size_t{1});
        QCOMPARE(context.sent[0].text, std::string("鹿,羊"));
        QCOMPARE(context.sent[0].classOptions, 1);
    }

    void warriorLoadChangesOnlyTheGeneralOptions() {
        game::RoleData warrior = role(15, "战", RoleClass::Warrior);
        QTest::mouseClick(game->autoMoon, Qt::LeftButton);
        writeFile(
            warrior,
            R"({"pickEquip":true,"autoMoon":false,"autoDog":true,"cureRatio":5,"mageShield":true})");
        enter(warrior);
        QVERIFY(isOn(game->pickEquip));
        QVERIFY(isOn(game->autoMoon));
        QVERIFY(!isOn(game->autoDog));
        QVERIFY(!isOn(game->mageShield));
        QVERIFY(game->cureRatio->text().isEmpty());
        QCOMPARE(context.sent.size(), std::size_t{1});
        QCOMPARE(context.sent[0].general, 1 << 3);
        QCOMPARE(context.sent[0].classOptions, 0);
    }

    // A Taoist's file sets its class options both ways, and an option stored as false turns
    // off what was on; the change made before the load is still there to be saved.
    void taoistLoadSetsOptionsBothWaysAndKeepsAnUnsavedChange() {
        game::RoleData taoist = role(17, "道士", RoleClass::Taoist);
        QTest::mouseClick(game->pickRed, Qt::LeftButton);
        QTest::mouseClick(game->autoDog, Qt::LeftButton);
        writeFile(taoist, R"({"pickRed":false,"autoHide":true,"autoDog":false,"cureRatio":40})");
        enter(taoist);
        QVERIFY(!isOn(game->pickRed));
        QVERIFY(isOn(game->autoHide));
        QVERIFY(!isOn(game->autoDog));
        QCOMPARE(context.sent.size(), std::size_t{1});
        QCOMPARE(context.sent[0].classOptions, 1 << 13);
        QVERIFY2(game->configChanged, "loading cleared the change made before it");
        game->closeGameWindow();
        QCOMPARE(context.sent.size(), std::size_t{2});
    }

    // A save replaces the whole file: nothing of a longer, older one is left.
    void saveReplacesTheOldFileWhole() {
        game::RoleData warrior = role(18, "战", RoleClass::Warrior);
        const json older = {{"pickRed", true}, {"extra", std::string(500, 'x')}};
        writeFile(warrior, QByteArray::fromStdString(older.dump()));
        enter(warrior);
        QTest::mouseClick(game->pickBlue, Qt::LeftButton);
        game->doSave();
        const json expected = generalOptionsWith({"pickRed", "pickBlue"});
        QVERIFY(readFile() == expected);
    }

    void unusableValuesLeaveOptionsAsTheyWere_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("pickBlueOn");
        QTest::addColumn<bool>("sends");
        QTest::newRow("option as text")
            << QByteArray(R"({"pickRed":"false","pickBlue":true})") << true << true;
        QTest::newRow("option as number") << QByteArray(R"({"pickRed":0})") << false << true;
        QTest::newRow("not an object") << QByteArray(R"([false])") << false << false;
        QTest::newRow("not JSON") << QByteArray("{\"pickRed\":fal") << false << false;
        QTest::newRow("empty") << QByteArray() << false << false;
    }

    void unusableValuesLeaveOptionsAsTheyWere() {
        QFETCH(QByteArray, content);
        QFETCH(bool, pickBlueOn);
        QFETCH(bool, sends);
        game::RoleData warrior = role(16, "战", RoleClass::Warrior);
        QTest::mouseClick(game->pickRed, Qt::LeftButton);
        writeFile(warrior, content);
        enter(warrior);
        QVERIFY(isOn(game->pickRed));
        QCOMPARE(isOn(game->pickBlue), pickBlueOn);
        QCOMPARE(context.sent.size(), std::size_t{sends ? 1U : 0U});
    }

    // ---- what stands in a file's place, a full disk ----

    // What stands in the role's file's place, or in the folder's: a link leads to a file
    // beside the home, or to a folder that looks like the program's own, each with settings
    // that would load. The load reads nothing, sends nothing and waits on nothing, and the
    // role's entry goes on; a save sends all the same, replaces a file of the folder with one
    // of its own and writes nothing into a folder that is no folder; what the links lead to
    // stays as it was.
    void hostileSettingsFilesAreNeitherReadNorWrittenThrough_data() {
        sample::addStandingRows("file");
    }

    void hostileSettingsFilesAreNeitherReadNorWrittenThrough() {
        QFETCH(bool, atFolder);
        QFETCH(int, standing);
        const game::RoleData mage = role(21, "法", RoleClass::Mage);
        game->playingRoleData = mage;
        const QString name = QFileInfo(*game->getCacheFile()).fileName();
        const QString outside = home->path() + u"/outside"_qs;
        const QString decoy = home->path() + u"/decoy"_qs;
        QVERIFY(QDir().mkdir(decoy));
        const QByteArray settings = R"({"pickRed":true,"mageShield":true})";
        for (const QString& path : {outside, decoy + u'/' + name}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(settings) == settings.size());
        }
        if (atFolder) {
            QVERIFY(QDir(kelto()).removeRecursively());
        }
        const QString at = atFolder ? kelto() : *game->getCacheFile();
        const std::string why = ::kelto::test::place(Standing(standing), at.toStdString(),
                                                     (atFolder ? decoy : outside).toStdString());
        if (!why.empty()) {
            QSKIP(why.c_str());
        }
        const ino_t outsideInode = inodeOf(outside);

        enter(mage);
        QVERIFY(context.sent.empty());
        QVERIFY(!isOn(game->pickRed));
        QVERIFY(!game->magePane->isHidden());

        QTest::mouseClick(game->pickBlue, Qt::LeftButton);
        game->doSave();
        QCOMPARE(context.sent.size(), std::size_t{1});
        QCOMPARE(context.sent[0].general, 1 << 1);
        QCOMPARE(bytesOf(outside), settings);
        QCOMPARE(inodeOf(outside), outsideInode);
        QCOMPARE(bytesOf(decoy + u'/' + name), settings);
        QCOMPARE(QDir(decoy).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{name});
        if (!atFolder) {
            QVERIFY(QFileInfo(*game->getCacheFile()).isFile());
            QVERIFY(!QFileInfo(*game->getCacheFile()).isSymLink());
            QVERIFY(readFile().at("pickBlue") == json(true));
        }
    }

    // A file larger than any the window writes is damaged, and one nested as deep as the size
    // allows is no object: neither loads nor sends anything.
    void aDamagedFileLoadsNothing_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("over 64 KiB") << R"({"pickRed":true})" + QByteArray(64 * 1024, ' ');
        QTest::newRow("nested 32768 deep")
            << QByteArray(32 * 1024, '[') + QByteArray(32 * 1024, ']');
    }

    void aDamagedFileLoadsNothing() {
        QFETCH(QByteArray, content);
        const game::RoleData warrior = role(22, "战", RoleClass::Warrior);
        writeFile(warrior, content);
        enter(warrior);
        QVERIFY(context.sent.empty());
        QVERIFY(!isOn(game->pickRed));
    }

    // A save on a full disk leaves the role's last settings whole and still sends the new ones
    // (as root, in a mount namespace of the test's own).
    void aFullDiskLeavesTheLastSettings() {
        const auto small = sample::smallDiskAsHome(home->path());
        if (!small->valid()) {
            QSKIP(small->why().c_str());
        }
        const QString disk = QDir::homePath();
        QVERIFY(QDir(disk).mkdir(u".kelto"_qs));
        enter(role(23, "战", RoleClass::Warrior));
        QTest::mouseClick(game->pickRed, Qt::LeftButton);
        game->doSave();
        const QByteArray before = bytesOf(*game->getCacheFile());
        QVERIFY(!before.isEmpty());
        QVERIFY(small->fill());

        QTest::mouseClick(game->pickBlue, Qt::LeftButton);
        game->doSave();
        QCOMPARE(bytesOf(*game->getCacheFile()), before);
        QCOMPARE(QDir(disk + u"/.kelto"_qs)
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QFileInfo(*game->getCacheFile()).fileName()});
        QCOMPARE(context.sent.size(), std::size_t{2});
        QCOMPARE(context.sent[1].general, (1 << 0) | (1 << 1));
    }

    // ---- file names ----

    void fileNameHoldsTheIdAndTheNamesDigest_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("empty name")
            << 7 << u""_qs << u"cache-7-d41d8cd98f00b204e9800998ecf8427e"_qs;
        QTest::newRow("Chinese name")
            << 7 << u"名字"_qs << u"cache-7-689fad203a167d542c12bdc46f27e921"_qs;
        QTest::newRow("same name, other id")
            << 8 << u"名字"_qs << u"cache-8-689fad203a167d542c12bdc46f27e921"_qs;
        QTest::newRow("negative id")
            << -3 << u""_qs << u"cache--3-d41d8cd98f00b204e9800998ecf8427e"_qs;
    }

    void fileNameHoldsTheIdAndTheNamesDigest() {
        QFETCH(int, id);
        QFETCH(QString, name);
        QFETCH(QString, file);
        game->playingRoleData = role(id, name.toStdString(), RoleClass::Warrior);
        QCOMPARE(game->getCacheFile(), std::optional(kelto() + u'/' + file));
    }

    void renamedRoleGetsANewFile() {
        QCOMPARE(game->getCacheFile(), std::nullopt);
        game->playingRoleData = role(20, "旧名", RoleClass::Warrior);
        std::optional<QString> before = game->getCacheFile();
        game->playingRoleData = role(20, "新名", RoleClass::Warrior);
        QVERIFY(game->getCacheFile() != before);
    }

    void bytesToHexWritesTwoLowerCaseDigitsPerByte() {
        QCOMPARE(bytesToHex(QByteArray("\x00\x0f\xa0\xff", 4)), u"000fa0ff"_qs);
        QCOMPARE(bytesToHex({}), QString());
    }
};

}  // namespace com::kelto::starter

QTEST_MAIN(com::kelto::starter::GameViewTest)
#include "GameViewTest.moc"
