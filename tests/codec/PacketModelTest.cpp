#include <gtest/gtest.h>

#include "protocol/packet4client/Packets.h"
#include "protocol/packet4server/Packets.h"
#include "tests/codec/SamplePackets.h"

namespace com::kelto::protocol {
namespace {

using packet4server::测试样例::样例变长;
using packet4server::测试样例::样例定长;
using packet4server::测试样例::样例空包;

TEST(PacketModel, ConstructionCopiesTheDescriptorThenTheFieldInitialisers) {
    const 样例定长 fixed;
    EXPECT_EQ(fixed.packetNo, 60001);
    EXPECT_EQ(fixed.packetLength, 24);
    EXPECT_EQ(fixed.source, PacketSource::Server);
    EXPECT_TRUE(fixed.encript);
    EXPECT_EQ(fixed.state, ClientState::PLAYING);
    EXPECT_EQ(fixed.折扣, 10000);
    EXPECT_EQ(fixed.编号, 0);
    EXPECT_EQ(fixed.坐标, nullptr);
    EXPECT_FALSE(fixed.名字.has_value());

    const 样例变长 variable;
    EXPECT_EQ(variable.packetLength, 0);
    EXPECT_FALSE(variable.encript);
    EXPECT_EQ(variable.state, ClientState::CONECCTED);
    EXPECT_EQ(variable.数据, ByteArray{7});
}

TEST(PacketModel, TypeKnowsItsNamesDescriptorAndFieldsInOrder) {
    const PacketType& type = 样例定长::keltoType;
    EXPECT_EQ(type.qualifiedName(), "com.kelto.protocol.packet4server.测试样例.样例定长");
    EXPECT_EQ(type.simpleName, "样例定长");
    EXPECT_EQ(type.info, &样例定长::info);
    EXPECT_TRUE(type.info->broadcast);
    EXPECT_EQ(&样例定长().type(), &type);
    EXPECT_EQ(样例定长().toString(), "样例定长");

    struct Expected {
        std::string_view name;
        ValueType type;
        int position, length;
        bool unsigned_, reverse, raw;
    };
    const Expected expected[] = {
        {"编号", ValueType::primitive(ValueKind::Integer), 2, 4, false, false, false},
        {"坐标", ValueType::object(ValueKind::Point), 6, 4, false, true, false},
        {"折扣", ValueType::primitive(ValueKind::Short), 10, 2, false, false, false},
        {"名字", ValueType::object(ValueKind::String), 12, 0, false, false, false},
        {"备注", ValueType::object(ValueKind::String), 0, 0, false, false, false},
    };
    const auto fields = type.fields();
    ASSERT_EQ(fields.size(), std::size(expected));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(fields[i].name, expected[i].name);
        EXPECT_EQ(fields[i].type, expected[i].type);
        EXPECT_EQ(fields[i].info.position, expected[i].position);
        EXPECT_EQ(fields[i].info.length, expected[i].length);
        EXPECT_EQ(fields[i].info.unsigned_, expected[i].unsigned_);
        EXPECT_EQ(fields[i].info.reverse, expected[i].reverse);
        EXPECT_EQ(fields[i].info.raw, expected[i].raw);
    }
    EXPECT_TRUE(样例空包::keltoType.fields().empty());
    EXPECT_TRUE(样例变长::keltoType.fields()[1].info.unsigned_);
}

TEST(PacketModel, FieldEntriesReadAndSetTheirField) {
    样例定长 packet;
    const auto fields = 样例定长::keltoType.fields();
    fields[0].set(packet, std::int32_t{42});
    fields[1].set(packet, Point::get(5, 6));
    fields[3].set(packet, std::string("名"));
    EXPECT_EQ(packet.编号, 42);
    EXPECT_EQ(*packet.坐标, Point(5, 6));
    EXPECT_EQ(packet.名字, "名");
    EXPECT_EQ(std::get<std::int32_t>(fields[0].get(packet)), 42);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(fields[4].get(packet)));

    // No value clears an optional field; a plain field cannot hold it, nor a value of another kind.
    fields[3].set(packet, std::monostate{});
    EXPECT_FALSE(packet.名字.has_value());
    EXPECT_THROW(fields[0].set(packet, std::monostate{}), FieldTypeError);
    EXPECT_THROW(fields[0].set(packet, std::int16_t{1}), FieldTypeError);
    EXPECT_THROW(fields[1].set(packet, std::string("x")), FieldTypeError);
    EXPECT_EQ(packet.编号, 42);
}

TEST(PacketModel, OnlyBuiltTypesConstructByType) {
    ASSERT_NE(样例定长::keltoType.constructByType, nullptr);
    const auto made = 样例定长::keltoType.constructByType();
    EXPECT_EQ(&made->type(), &样例定长::keltoType);
    EXPECT_EQ(static_cast<const 样例定长&>(*made).折扣, 10000);
    EXPECT_EQ(样例变长::keltoType.constructByType, nullptr);
}

TEST(PacketModel, SkipIsOneSharedMarker) {
    const GamePacket& skip = *GamePacket::SKIP;
    EXPECT_EQ(skip.packetNo, 0);
    EXPECT_EQ(skip.packetLength, 0);
    EXPECT_EQ(skip.source, PacketSource::Server);
    EXPECT_TRUE(skip.encript);
    EXPECT_EQ(skip.state, ClientState::PLAYING);
    EXPECT_EQ(skip.toString(), "SkipGamePacket");
    EXPECT_TRUE(skip.type().fields().empty());
}

TEST(PacketModel, CatalogueTypesCarryTheirInitialValues) {
    const packet4server::基本功能::同步角色数据 roleData;
    EXPECT_EQ(roleData.固定常量, 2147483647);
    EXPECT_EQ(roleData.特修折扣, 10000);
    EXPECT_EQ(roleData.未知数值1, 1);
    EXPECT_EQ(roleData.未知数值2, 2);
    EXPECT_EQ(roleData.未知数值3, 1);
    EXPECT_EQ(roleData.角色编号, 0);

    const packet4server::技能相关::触发技能正常 skill;
    EXPECT_EQ(skill.技能分段, 1);
    EXPECT_EQ(skill.命中描述, ByteArray{0});

    const packet4server::基本功能::同步天赋信息 talents;
    EXPECT_EQ(talents.未知数据1, -104);
    EXPECT_EQ(talents.体力技能, -1);

    const packet4server::登陆网关::返回角色列表 roles;
    EXPECT_EQ(roles.toString(), "返回角色列表");
    EXPECT_EQ(roles.packetLength, 849);

    const packet4client::登陆网关::客户账号登录 login;
    EXPECT_FALSE(login.encript);
    EXPECT_EQ(login.state, ClientState::CONECCTED);
    EXPECT_EQ(login.source, PacketSource::Client);
}

}  // namespace
}  // namespace com::kelto::protocol
