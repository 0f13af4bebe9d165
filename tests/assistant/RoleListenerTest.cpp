#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "protocol/PacketStream.h"
#include "tests/assistant/Fakes.h"
#include "tests/support/NamedRows.h"
#include "tests/support/ServerStream.h"

namespace com::kelto::starter {
namespace {

using game::RoleClass;
using game::RoleData;
using sample::ByteArray;

RoleData role(std::int32_t id, std::string name, RoleClass roleClass, std::int32_t level) {
    RoleData data;
    data.setId(id);
    data.setName(std::move(name));
    data.setRoleClass(roleClass);
    data.setLevel(level);
    return data;
}

// An assistant whose listeners were registered by initialize(), fed through the server decoder.
class RoleListeners : public testing::Test {
protected:
    void SetUp() override { rig.assistant.initialize(); }

    // The role the window is handed when `id` enters the game world; none when it is unknown.
    std::optional<RoleData> enter(std::int32_t id) {
        rig.control.roles.clear();
        rig.receive(sample::roleDataPacket(id));
        if (rig.control.roles.empty()) {
            return std::nullopt;
        }
        return rig.control.roles.back();
    }

    sample::AssistantRig rig;
};

struct RoleListCase {
    const char* name;
    std::int8_t count;
    std::vector<ByteArray> records;
    std::vector<RoleData> roles;  // what the assistant knows afterwards
};

using ::kelto::test::PrintTo;

class RoleLists : public RoleListeners, public testing::WithParamInterface<RoleListCase> {};

TEST_P(RoleLists, EveryRecordBecomesAKnownRole) {
    const RoleListCase& c = GetParam();
    rig.receive(sample::roleListPacket(c.count, c.records));
    // The list reached the assistant: it posted the hiding of the window.
    EXPECT_EQ(rig.posted.size(), 1U);
    for (const RoleData& expected : c.roles) {
        EXPECT_EQ(enter(expected.getId()), expected) << "role " << expected.getId();
    }
    // Records beyond the count are not read.
    for (const ByteArray& record : c.records) {
        const std::int32_t id = record[0] | record[1] << 8 | record[2] << 16 | record[3] << 24;
        const bool listed = std::any_of(c.roles.begin(), c.roles.end(),
                                        [id](const auto& r) { return r.getId() == id; });
        if (!listed) {
            EXPECT_EQ(enter(id), std::nullopt) << "role " << id;
        }
    }
}

std::vector<ByteArray> nineRecords() {
    std::vector<ByteArray> records;
    for (int i = 1; i <= 9; ++i) {
        records.push_back(sample::roleRecord(i, "角色" + std::to_string(i), 1, 10));
    }
    return records;
}
std::vector<RoleData> nineRoles() {
    std::vector<RoleData> roles;
    for (int i = 1; i <= 9; ++i) {
        roles.push_back(role(i, "角色" + std::to_string(i), RoleClass::Mage, 10));
    }
    return roles;
}

const std::string name55(55, 'n');
const std::string name56(56, 'n');

INSTANTIATE_TEST_SUITE_P(
    ListenerOf返回角色列表, RoleLists,
    testing::Values(
        RoleListCase{"count_0", 0, {sample::roleRecord(1, "a", 0, 1)}, {}},
        RoleListCase{"count_9_is_the_most_that_fits", 9, nineRecords(), nineRoles()},
        RoleListCase{"count_3_reads_three_records",
                     3,
                     {sample::roleRecord(-7, "負", 2, 1), sample::roleRecord(8, "b", 3, 2),
                      sample::roleRecord(9, "c", 5, 3)},
                     {role(-7, "負", RoleClass::Rogue, 1), role(8, "b", RoleClass::Archer, 2),
                      role(9, "c", RoleClass::Spear, 3)}},
        RoleListCase{"name_of_55_bytes_then_NUL_is_kept_whole",
                     1,
                     {sample::roleRecord(1, name55, 0, 1)},
                     {role(1, name55, RoleClass::Warrior, 1)}},
        RoleListCase{"name_of_56_bytes_without_NUL_is_empty",
                     1,
                     {sample::roleRecord(1, name56, 0, 1)},
                     {role(1, "", RoleClass::Warrior, 1)}},
        RoleListCase{"malformed_UTF8_becomes_FFFD",
                     1,
                     {sample::roleRecord(1,
                                         "a\xFF"
                                         "b",
                                         0, 1)},
                     {role(1,
                           "a\xEF\xBF\xBD"
                           "b",
                           RoleClass::Warrior, 1)}},
        RoleListCase{"level_0xFF_is_minus_1",
                     1,
                     {sample::roleRecord(1, "a", 0, -1)},
                     {role(1, "a", RoleClass::Warrior, -1)}},
        RoleListCase{"later_record_of_the_same_id_wins",
                     2,
                     {sample::roleRecord(4, "old", 0, 1), sample::roleRecord(4, "new", 4, 2)},
                     {role(4, "new", RoleClass::Taoist, 2)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoleListeners, NegativeCountHandsAnEmptyList) {
    for (std::int8_t count : {std::int8_t{-1}, std::int8_t{-128}}) {
        rig.posted.clear();
        rig.receive(sample::roleListPacket(count, {sample::roleRecord(count, "a", 0, 1)}));
        EXPECT_EQ(rig.posted.size(), 1U) << int{count};
        EXPECT_EQ(enter(count), std::nullopt) << int{count};
    }
}

TEST_F(RoleListeners, CountOf10FailsAndHandsNothing) {
    std::vector<ByteArray> records = nineRecords();
    EXPECT_THROW(rig.receive(sample::roleListPacket(10, records)), protocol::InvalidPositionError);
    EXPECT_TRUE(rig.posted.empty());
    EXPECT_EQ(enter(1), std::nullopt);
}

TEST_F(RoleListeners, ClassCodesMapToTheirClassAndEveryOtherCodeToUnknown) {
    const std::vector<std::pair<std::int8_t, RoleClass>> cases = {
        {0, RoleClass::Warrior},   {1, RoleClass::Mage},     {2, RoleClass::Rogue},
        {3, RoleClass::Archer},    {4, RoleClass::Taoist},   {5, RoleClass::Spear},
        {6, RoleClass::Common},    {7, RoleClass::Computer}, {8, RoleClass::Unknown},
        {100, RoleClass::Unknown}, {-1, RoleClass::Unknown}, {-128, RoleClass::Unknown},
    };
    for (const auto& [code, expected] : cases) {
        rig.receive(sample::roleListPacket({sample::roleRecord(code + 200, "r", code, 1)}));
        const auto entered = enter(code + 200);
        ASSERT_TRUE(entered) << int{code};
        EXPECT_EQ(entered->getRoleClass(), expected) << int{code};
    }
}

TEST_F(RoleListeners, RoleDataOfAKnownRoleUpdatesTheWindowThenItsTitle) {
    rig.receive(sample::roleListPacket(
        {sample::roleRecord(5, "法师", 1, 52), sample::roleRecord(6, "x", 0, -1)}));
    rig.receive(sample::roleDataPacket(5));
    rig.receive(sample::roleDataPacket(6));
    rig.receive(sample::roleDataPacket(5));
    EXPECT_EQ(rig.control.calls, (std::vector<std::string>{
                                     "setRoleData 5", "setTitle 法师(52级)", "setRoleData 6",
                                     "setTitle x(-1级)", "setRoleData 5", "setTitle 法师(52级)"}));
    EXPECT_TRUE(rig.assistant.isPlaying());
}

TEST_F(RoleListeners, RoleDataOfAnUnknownRoleLeavesTheWindowAlone) {
    rig.receive(sample::roleListPacket({sample::roleRecord(5, "a", 1, 52)}));
    rig.receive(sample::roleDataPacket(77));
    EXPECT_TRUE(rig.control.calls.empty());
    EXPECT_FALSE(rig.assistant.isPlaying());
    EXPECT_EQ(rig.assistant.getRoleData(), std::nullopt);
}

TEST_F(RoleListeners, CreatedRoleIsKnownWhenItEntersTheGameWorld) {
    rig.receive(sample::roleListPacket({sample::roleRecord(5, "a", 1, 52)}));
    rig.receive(sample::roleCreatedPacket(sample::roleRecord(6, "新角色", 4, 1)));
    EXPECT_EQ(enter(6), role(6, "新角色", RoleClass::Taoist, 1));
    EXPECT_EQ(rig.control.calls.back(), "setTitle 新角色(1级)");
    // The roles of the list stay known.
    EXPECT_EQ(enter(5), role(5, "a", RoleClass::Mage, 52));
}

}  // namespace
}  // namespace com::kelto::starter
