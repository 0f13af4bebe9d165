#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/GamePacket.h"
#include "protocol/packet4client/Packets.h"
#include "protocol/packet4server/Packets.h"
#include "starter/assistant/listeners/server/L同步角色数据.h"
#include "starter/assistant/listeners/server/L角色创建成功.h"
#include "starter/assistant/listeners/server/L返回角色列表.h"
#include "tests/assistant/Fakes.h"
#include "tests/support/ServerStream.h"

namespace com::kelto::starter {
namespace {

using game::RoleClass;
using nlohmann::json;
using sample::ByteArray;

// ---- listener registration ----

TEST(GameAssistantListeners, InitializeRegistersTheThreeRoleListenersWithTheServerSide) {
    sample::AssistantRig rig;
    rig.assistant.initialize();
    EXPECT_TRUE(rig.context.clientListeners.empty());
    ASSERT_EQ(rig.context.serverListeners.size(), 3U);
    EXPECT_NE(dynamic_cast<listeners::server::L同步角色数据*>(rig.context.serverListeners[0].get()),
              nullptr);
    EXPECT_NE(dynamic_cast<listeners::server::L角色创建成功*>(rig.context.serverListeners[1].get()),
              nullptr);
    EXPECT_NE(dynamic_cast<listeners::server::L返回角色列表*>(rig.context.serverListeners[2].get()),
              nullptr);
    for (const auto& listener : rig.context.serverListeners) {
        EXPECT_EQ(listener->getAssistant(), &rig.assistant);
    }
}

class ClientSideListener final
    : public PacketListenerOf<protocol::packet4client::外置扩展::激活扩展设置> {
    void handle(const protocol::packet4client::外置扩展::激活扩展设置&) override {}
};

TEST(GameAssistantListeners, ListenerOfAClientTypeGoesToTheClientSide) {
    sample::AssistantRig rig;
    rig.assistant.loadListeners<ClientSideListener>();
    ASSERT_EQ(rig.context.clientListeners.size(), 1U);
    EXPECT_TRUE(rig.context.serverListeners.empty());
    EXPECT_EQ(rig.context.clientListeners[0]->getAssistant(), &rig.assistant);
}

class UnbuildableListener final
    : public PacketListenerOf<protocol::packet4server::基本功能::同步角色数据> {
public:
    UnbuildableListener() { throw std::runtime_error("cannot be made"); }

private:
    void handle(const protocol::packet4server::基本功能::同步角色数据&) override {}
};

const protocol::PacketType typeWithoutDescriptor{"com.kelto.test", "NoDescriptor", nullptr, nullptr,
                                                 nullptr};

class UndescribedListener final : public PacketListener {
public:
    UndescribedListener() : PacketListener(typeWithoutDescriptor) {}
    void process(const protocol::GamePacket&) override {}
};

// Refuses the first registration.
class RefusingContext final : public GameContext {
public:
    int refusals = 1;
    std::vector<std::shared_ptr<PacketListener>> registered;
    void sendToServer(const protocol::GamePacket&) override {}
    void addClientPacketListener(std::shared_ptr<PacketListener> listener) override {
        add(listener);
    }
    void addServerPacketListener(std::shared_ptr<PacketListener> listener) override {
        add(listener);
    }

private:
    void add(std::shared_ptr<PacketListener> listener) {
        if (refusals-- > 0) {
            throw std::runtime_error("refused");
        }
        registered.push_back(std::move(listener));
    }
};

TEST(GameAssistantListeners, FailuresOnlyLeaveThatListenerUnregistered) {
    sample::AssistantRig rig;
    rig.assistant.loadListeners<UnbuildableListener>();
    rig.assistant.loadListeners<UndescribedListener>();
    EXPECT_TRUE(rig.context.serverListeners.empty());
    EXPECT_TRUE(rig.context.clientListeners.empty());

    RefusingContext refusing;
    GameAssistant assistant(
        rig.stage, [](auto) {}, refusing, rig.control);
    assistant.initialize();
    ASSERT_EQ(refusing.registered.size(), 2U);
    EXPECT_NE(dynamic_cast<listeners::server::L角色创建成功*>(refusing.registered[0].get()),
              nullptr);
    EXPECT_NE(dynamic_cast<listeners::server::L返回角色列表*>(refusing.registered[1].get()),
              nullptr);
}

// ---- roles ----

game::RoleMap roles(
    std::initializer_list<std::tuple<std::int32_t, const char*, RoleClass>> entries) {
    game::RoleMap map;
    for (const auto& [id, name, roleClass] : entries) {
        game::RoleData role;
        role.setId(id);
        role.setName(name);
        role.setRoleClass(roleClass);
        map[id] = role;
    }
    return map;
}

TEST(GameAssistantRoles, RoleListsAccumulateAndLaterDataWins) {
    sample::AssistantRig rig;
    rig.assistant.onSelectingRole(roles({{1, "a", RoleClass::Mage}, {2, "b", RoleClass::Warrior}}));
    rig.assistant.onSelectingRole(
        roles({{2, "b2", RoleClass::Taoist}, {3, "c", RoleClass::Rogue}}));
    for (const auto& [id, name] :
         std::vector<std::pair<int, std::string>>{{1, "a"}, {2, "b2"}, {3, "c"}}) {
        rig.assistant.onEnteringGame(id);
        ASSERT_TRUE(rig.assistant.getRoleData()) << id;
        EXPECT_EQ(rig.assistant.getRoleData()->getName(), name);
    }
}

TEST(GameAssistantRoles, RoleListClearsTheRoleInTheWorldAndHidesTheWindowOnTheUiThread) {
    sample::AssistantRig rig;
    rig.assistant.onSelectingRole(roles({{1, "a", RoleClass::Mage}}));
    rig.runPosted();
    rig.assistant.onEnteringGame(1);
    EXPECT_TRUE(rig.assistant.isPlaying());
    rig.stage.hides = 0;
    rig.assistant.onSelectingRole({});
    EXPECT_FALSE(rig.assistant.isPlaying());
    EXPECT_EQ(rig.assistant.getRoleData(), std::nullopt);
    EXPECT_EQ(rig.stage.hides, 0) << "hidden on the worker thread";
    rig.runPosted();
    EXPECT_EQ(rig.stage.hides, 1);
}

TEST(GameAssistantRoles, UnknownRoleEnteringLeavesNoRoleAndPlayingAsItWas) {
    sample::AssistantRig rig;
    rig.assistant.onSelectingRole(roles({{1, "a", RoleClass::Mage}}));
    rig.assistant.onEnteringGame(9);
    EXPECT_FALSE(rig.assistant.isPlaying());
    rig.assistant.onEnteringGame(1);
    rig.assistant.onEnteringGame(9);
    EXPECT_TRUE(rig.assistant.isPlaying());
    EXPECT_EQ(rig.assistant.getRoleData(), std::nullopt);
}

TEST(GameAssistantRoles, CreatedRoleReplacesAKnownRoleOfTheSameId) {
    sample::AssistantRig rig;
    rig.assistant.onSelectingRole(roles({{1, "a", RoleClass::Mage}}));
    game::RoleData created;
    created.setId(1);
    created.setName("z");
    rig.assistant.onCreatingRole(created);
    rig.assistant.onEnteringGame(1);
    EXPECT_EQ(rig.assistant.getRoleData(), created);
    EXPECT_TRUE(rig.posted.size() == 1U) << "a created role does not hide the window";
}

TEST(GameAssistantRoles, CreatedRoleLeavesTheRoleInTheWorldAlone) {
    sample::AssistantRig rig;
    rig.assistant.onSelectingRole(roles({{1, "a", RoleClass::Mage}}));
    rig.assistant.onEnteringGame(1);
    const auto inTheWorld = rig.assistant.getRoleData();
    for (const std::int32_t id : {1, 2}) {
        game::RoleData created;
        created.setId(id);
        created.setName("z");
        rig.assistant.onCreatingRole(created);
        EXPECT_TRUE(rig.assistant.isPlaying()) << "created role " << id;
        EXPECT_EQ(rig.assistant.getRoleData(), inTheWorld) << "created role " << id;
    }
}

// ---- the settings packet ----

// The fields of a sent settings packet, read back from its wire bytes.
struct Sent {
    std::int32_t general;
    std::int32_t classOptions;
    std::string text;
    friend bool operator==(const Sent&, const Sent&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Sent& s) {
        return out << "{" << s.general << ", " << s.classOptions << ", \"" << s.text << "\"}";
    }
};

Sent readSettings(ByteArray bytes) {
    EXPECT_EQ(bytes.size(), 128U);
    protocol::GamePacket::doEncript(bytes);
    const auto int32 = [&](std::size_t at) {
        return static_cast<std::int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                         static_cast<std::uint32_t>(bytes[at + 3]) << 24);
    };
    const auto end = std::find(bytes.begin() + 10, bytes.end(), 0);
    return {int32(2), int32(6), std::string(bytes.begin() + 10, end)};
}

class Activate : public testing::Test {
protected:
    Sent send(const json& settings, RoleClass roleClass) {
        rig.context.sent.clear();
        rig.assistant.activate(settings, roleClass);
        EXPECT_EQ(rig.context.sent.size(), 1U);
        return rig.context.sent.empty() ? Sent{} : readSettings(rig.context.sent.back());
    }
    sample::AssistantRig rig;
};

const json TAOIST_BASE = {{"cureRatio", 50}};

TEST_F(Activate, EveryGeneralOptionSetsItsBitForEveryClass) {
    const std::vector<std::pair<const char*, int>> bits = {
        {"pickRed", 0},       {"pickBlue", 1},      {"pickSun", 2},        {"pickEquip", 3},
        {"decompose1", 4},    {"decompose2", 5},    {"collateBaggage", 6}, {"autoGuard", 7},
        {"followCaptain", 8}, {"autoFightBack", 9},
    };
    for (RoleClass roleClass :
         {RoleClass::Warrior, RoleClass::Mage, RoleClass::Taoist, RoleClass::Unknown}) {
        int all = 0;
        json allOn = TAOIST_BASE;
        for (const auto& [key, bit] : bits) {
            json settings = TAOIST_BASE;
            settings[key] = true;
            EXPECT_EQ(send(settings, roleClass).general, 1 << bit)
                << key << " for class " << int{roleClass};
            all |= 1 << bit;
            allOn[key] = true;
        }
        EXPECT_EQ(send(allOn, roleClass).general, all);
    }
}

TEST_F(Activate, EveryTaoistOptionSetsItsBitForATaoistOnly) {
    const std::vector<std::pair<const char*, int>> bits = {
        {"autoSkeleton", 0},    {"autoDog", 1},         {"autoMoon", 2},   {"autoHolyShield", 3},
        {"autoGhostShield", 4}, {"idleUse", 5},         {"wujizhenqi", 6}, {"yinyangdaodun", 7},
        {"autoRedPoison", 8},   {"autoGreenPoison", 9}, {"notPoison", 10}, {"cureSelf", 11},
        {"curePet", 12},        {"autoHide", 13},
    };
    json allOn = TAOIST_BASE;
    for (const auto& [key, bit] : bits) {
        json settings = TAOIST_BASE;
        settings[key] = true;
        EXPECT_EQ(send(settings, RoleClass::Taoist), (Sent{0, 1 << bit, "50"})) << key;
        EXPECT_EQ(send(settings, RoleClass::Mage), (Sent{0, 0, ""})) << key;
        EXPECT_EQ(send(settings, RoleClass::Warrior), (Sent{0, 0, ""})) << key;
        allOn[key] = true;
    }
    EXPECT_EQ(send(allOn, RoleClass::Taoist).classOptions, (1 << 14) - 1);
}

TEST_F(Activate, ClassOptionsAndTextGoToTheMageAndTheTaoistOnly) {
    const json everything = {{"mageShield", true}, {"autoSummon", true},   {"summonList", "鹿"},
                             {"cureRatio", 50},    {"autoSkeleton", true}, {"autoHide", true}};
    const std::vector<std::pair<RoleClass, Sent>> cases = {
        {RoleClass::Warrior, {0, 0, ""}},
        {RoleClass::Mage, {0, 1, "鹿"}},
        {RoleClass::Rogue, {0, 0, ""}},
        {RoleClass::Archer, {0, 0, ""}},
        {RoleClass::Taoist, {0, 1 | 1 << 13, "50"}},
        {RoleClass::Spear, {0, 0, ""}},
        {RoleClass::Common, {0, 0, ""}},
        {RoleClass::Computer, {0, 0, ""}},
        {RoleClass::Unknown, {0, 0, ""}},
    };
    for (const auto& [roleClass, sent] : cases) {
        EXPECT_EQ(send(everything, roleClass), sent) << "class " << int{roleClass};
    }
}

TEST_F(Activate, MageShieldSetsBit0ForAMageOnly) {
    const json settings = {{"mageShield", true}, {"cureRatio", 50}};
    EXPECT_EQ(send(settings, RoleClass::Mage), (Sent{0, 1, ""}));
    EXPECT_EQ(send(settings, RoleClass::Warrior), (Sent{0, 0, ""}));
    EXPECT_EQ(send(settings, RoleClass::Taoist), (Sent{0, 0, "50"}));
}

TEST_F(Activate, OptionThatIsNotTheBooleanTrueCountsAsOff) {
    for (const json& value :
         {json(false), json("true"), json(1), json(nullptr), json::array({true})}) {
        EXPECT_EQ(send({{"pickRed", value}, {"mageShield", value}}, RoleClass::Mage),
                  (Sent{0, 0, ""}))
            << value;
        EXPECT_EQ(GameAssistant::getConfigBit({{"k", value}}, "k", 3), 0) << value;
    }
    EXPECT_EQ(GameAssistant::getConfigBit({{"k", true}}, "k", 3), 8);
    EXPECT_EQ(GameAssistant::getConfigBit({{"k", true}}, "other", 3), 0);
}

TEST_F(Activate, AllOptionsOffSendZerosAndTheClassText) {
    EXPECT_EQ(send(json::object(), RoleClass::Warrior), (Sent{0, 0, ""}));
    EXPECT_EQ(send(json::object(), RoleClass::Mage), (Sent{0, 0, ""}));
    EXPECT_EQ(send(TAOIST_BASE, RoleClass::Taoist), (Sent{0, 0, "50"}));
}

TEST_F(Activate, MageSendsTheSummonListOnlyWhileAutoSummonIsOn) {
    struct Case {
        const char* name;
        json settings;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"autoSummon off", {{"autoSummon", false}, {"summonList", "鹿,羊"}}, ""},
        {"autoSummon absent", {{"summonList", "鹿,羊"}}, ""},
        {"autoSummon as text", {{"autoSummon", "true"}, {"summonList", "鹿,羊"}}, ""},
        {"autoSummon on", {{"autoSummon", true}, {"summonList", " 鹿, 羊 "}}, " 鹿, 羊 "},
        {"autoSummon on, no list", {{"autoSummon", true}}, ""},
        {"autoSummon off, list not a text", {{"autoSummon", false}, {"summonList", 5}}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(send(c.settings, RoleClass::Mage), (Sent{0, 0, c.text})) << c.name;
    }
}

TEST_F(Activate, TaoistSendsTheCureRatioInDecimal) {
    const std::vector<std::pair<json, std::string>> cases = {
        {50, "50"},
        {1, "1"},
        {150, "150"},
        {0, "0"},
        {-5, "-5"},
        {2147483647, "2147483647"},
        {-2147483648LL, "-2147483648"},
        {json(std::uint64_t{7}), "7"},
    };
    for (const auto& [ratio, text] : cases) {
        EXPECT_EQ(send({{"cureRatio", ratio}}, RoleClass::Taoist), (Sent{0, 0, text})) << ratio;
    }
}

TEST_F(Activate, UnusableValuesFailAndSendNothing) {
    struct Case {
        const char* name;
        json settings;
        RoleClass roleClass;
    };
    const std::vector<Case> cases = {
        {"Taoist without cureRatio", json::object(), RoleClass::Taoist},
        {"cureRatio 50.5", {{"cureRatio", 50.5}}, RoleClass::Taoist},
        {"cureRatio 50.0", {{"cureRatio", 50.0}}, RoleClass::Taoist},
        {"cureRatio as text", {{"cureRatio", "50"}}, RoleClass::Taoist},
        {"cureRatio true", {{"cureRatio", true}}, RoleClass::Taoist},
        {"cureRatio above 32 bits", {{"cureRatio", 2147483648LL}}, RoleClass::Taoist},
        {"cureRatio below 32 bits", {{"cureRatio", -2147483649LL}}, RoleClass::Taoist},
        {"cureRatio unsigned above 32 bits",
         {{"cureRatio", std::uint64_t{1} << 40}},
         RoleClass::Taoist},
        {"summonList a number", {{"autoSummon", true}, {"summonList", 5}}, RoleClass::Mage},
        {"summonList null", {{"autoSummon", true}, {"summonList", nullptr}}, RoleClass::Mage},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(rig.assistant.activate(c.settings, c.roleClass), std::invalid_argument)
            << c.name;
        EXPECT_TRUE(rig.context.sent.empty()) << c.name;
    }
}

TEST_F(Activate, HandsTheRelayTheExact128BytesOfPacket11030) {
    rig.assistant.activate({{"pickRed", true},
                            {"autoFightBack", true},
                            {"mageShield", true},
                            {"autoSummon", true},
                            {"summonList", "鹿"}},
                           RoleClass::Mage);
    ASSERT_EQ(rig.context.sent.size(), 1U);
    // 11030 = 0x2B16; 通用配置 0x201, 职业配置 1, then "鹿" in UTF-8 and zeros.
    ByteArray expected(128, 0);
    const std::array<std::uint8_t, 13> head{0x16, 0x2B, 0x01, 0x02, 0,    0,   0x01,
                                            0,    0,    0,    0xE9, 0xB9, 0xBF};
    std::copy(head.begin(), head.end(), expected.begin());
    for (std::size_t i = 4; i < expected.size(); ++i) {
        expected[i] ^= protocol::GamePacket::ENCRIPTION_KEY;
    }
    EXPECT_EQ(rig.context.sent[0], expected);
}

TEST_F(Activate, TextOf118BytesEndsAtTheLastByte) {
    const std::string text(118, 'q');
    Sent sent = send({{"autoSummon", true}, {"summonList", text}}, RoleClass::Mage);
    EXPECT_EQ(sent.text, text);
}

}  // namespace
}  // namespace com::kelto::starter
