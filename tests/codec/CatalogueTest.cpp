// Recomputes the catalogue's figures from the registry and compares them with the stated
// ones: the guard against slips in the packet tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "protocol/Catalogue.h"
#include "starter/codec/ByteBufferStreamFactory.h"

namespace com::kelto::protocol {
namespace {

using starter::ByteBufferStreamFactory;

struct Entry {
    bool client;
    std::string category;
    const PacketType* type;
    std::span<const FieldEntry> fields;
};

// Every registered type with the side and category its qualified name gives.
std::vector<Entry> registered() {
    std::vector<Entry> entries;
    ByteBufferStreamFactory::INSTANCE->getPacketFieldMapping().forEach(
        [&](const PacketType& type, std::span<const FieldEntry> fields) {
            const std::string qualifier(type.qualifier);
            const std::string side = qualifier.substr(0, qualifier.rfind('.'));
            entries.push_back({side == "com.kelto.protocol.packet4client",
                               qualifier.substr(qualifier.rfind('.') + 1), &type, fields});
        });
    return entries;
}

std::set<int> numbers(const PacketClassMapping& mapping) {
    std::set<int> all;
    mapping.forEach([&](int number, const PacketType&) { all.insert(number); });
    return all;
}

TEST(Catalogue, TypesAndFieldsPerCategory) {
    const std::map<std::pair<bool, std::string>, int> stated = {
        {{true, "登陆网关"}, 10},  {{true, "基本功能"}, 49},  {{true, "技能相关"}, 6},
        {{true, "外置扩展"}, 19},  {{true, "未知功能"}, 10},  {{true, "交易相关"}, 29},
        {{true, "任务相关"}, 19},  {{true, "商城相关"}, 8},   {{true, "师徒相关"}, 15},
        {{true, "特色玩法"}, 28},  {{true, "社交相关"}, 11},  {{true, "组队相关"}, 9},
        {{true, "行会相关"}, 40},  {{true, "装备相关"}, 33},  {{true, "邮箱相关"}, 5},
        {{true, "龙卫相关"}, 8},   {{false, "登陆网关"}, 9},  {{false, "基本功能"}, 99},
        {{false, "技能相关"}, 25}, {{false, "外置扩展"}, 2},  {{false, "未知功能"}, 3},
        {{false, "交易相关"}, 16}, {{false, "任务相关"}, 30}, {{false, "商城功能"}, 9},
        {{false, "师徒功能"}, 28}, {{false, "社交功能"}, 15}, {{false, "组队相关"}, 17},
        {{false, "行会相关"}, 61}, {{false, "装备相关"}, 13}, {{false, "邮箱相关"}, 6},
        {{false, "龙卫相关"}, 7},
    };
    std::map<std::pair<bool, std::string>, int> counted;
    int clientTypes = 0, serverTypes = 0, clientFields = 0, serverFields = 0;
    for (const Entry& e : registered()) {
        ++counted[{e.client, e.category}];
        (e.client ? clientTypes : serverTypes) += 1;
        (e.client ? clientFields : serverFields) += static_cast<int>(e.fields.size());
        // The side in the name agrees with the descriptor.
        EXPECT_EQ(e.type->info->source, e.client ? PacketSource::Client : PacketSource::Server)
            << e.type->simpleName;
    }
    EXPECT_EQ(counted, stated);
    EXPECT_EQ(clientTypes, 299);
    EXPECT_EQ(serverTypes, 340);
    EXPECT_EQ(clientFields, 423);
    EXPECT_EQ(serverFields, 752);
}

TEST(Catalogue, FieldsByDeclaredTypeAndFlags) {
    std::map<ValueKind, int> byKind;
    int unsignedFields = 0, raw = 0, reverse = 0;
    std::string reversed;
    for (const Entry& e : registered()) {
        int lastPosition = 0;
        for (const FieldEntry& f : e.fields) {
            ++byKind[f.type.kind];
            unsignedFields += f.info.unsigned_;
            raw += f.info.raw;
            if (f.info.reverse) {
                ++reverse;
                reversed = std::string(e.type->simpleName) + "." + std::string(f.name);
            }
            // Fields with a position stand in ascending order of it.
            if (f.info.position > 0) {
                EXPECT_GE(f.info.position, lastPosition) << e.type->simpleName << "." << f.name;
                lastPosition = f.info.position;
            }
        }
    }
    const std::map<ValueKind, int> stated = {
        {ValueKind::Integer, 601}, {ValueKind::Byte, 364}, {ValueKind::ByteArray, 94},
        {ValueKind::String, 52},   {ValueKind::Point, 23}, {ValueKind::Boolean, 23},
        {ValueKind::Long, 10},     {ValueKind::Short, 8},
    };
    EXPECT_EQ(byKind, stated);
    EXPECT_EQ(unsignedFields, 109);
    EXPECT_EQ(raw, 59);
    EXPECT_EQ(reverse, 1);
    EXPECT_EQ(reversed, "客户角色跑动.坐标");
}

TEST(Catalogue, LengthsAndTypesWithoutFields) {
    int fixed = 0, twoBytes = 0, variableClient = 0, variableServer = 0, longest = 0;
    int emptyFixed = 0, emptyVariable = 0;
    std::string longestName;
    for (const Entry& e : registered()) {
        const int length = e.type->info->length;
        if (length == 0) {
            (e.client ? variableClient : variableServer) += 1;
            emptyVariable += e.fields.empty();
        } else {
            ++fixed;
            twoBytes += length == 2;
            emptyFixed += e.fields.empty();
            if (length > longest) {
                longest = length;
                longestName = e.type->simpleName;
            }
        }
    }
    EXPECT_EQ(fixed, 557);
    EXPECT_EQ(variableClient, 11);
    EXPECT_EQ(variableServer, 71);
    EXPECT_EQ(twoBytes, 67);
    EXPECT_EQ(longest, 8251);
    EXPECT_EQ(longestName, "跨服榜单应答");
    EXPECT_EQ(emptyFixed, 121);
    EXPECT_EQ(emptyVariable, 12);
}

TEST(Catalogue, Numbers) {
    const auto& registry = ByteBufferStreamFactory::INSTANCE.get();
    const std::set<int> client = numbers(registry.getClientPacketClassMapping());
    const std::set<int> server = numbers(registry.getServerPacketClassMapping());
    std::vector<int> shared;
    std::set_intersection(client.begin(), client.end(), server.begin(), server.end(),
                          std::back_inserter(shared));
    std::set<int> all = client;
    all.insert(server.begin(), server.end());
    EXPECT_EQ(client.size(), 298u);
    EXPECT_EQ(server.size(), 340u);
    EXPECT_EQ(shared.size(), 191u);
    EXPECT_EQ(all.size(), 447u);

    // Client: 268 types in 10 to 650, 1001 to 1008, 11000 to 11021 without 11010, 11030 and 20000.
    std::set<int> clientOutside;
    int clientTypesInRange = 0;
    for (const Entry& e : registered()) {
        if (!e.client)
            continue;
        const int n = e.type->info->packetNo;
        if (n >= 10 && n <= 650) {
            ++clientTypesInRange;
        } else {
            clientOutside.insert(n);
        }
    }
    std::set<int> expectedOutside{11030, 20000};
    for (int n = 1001; n <= 1008; ++n)
        expectedOutside.insert(n);
    for (int n = 11000; n <= 11021; ++n) {
        if (n != 11010)
            expectedOutside.insert(n);
    }
    EXPECT_EQ(clientTypesInRange, 268);
    EXPECT_EQ(clientOutside, expectedOutside);

    // Server: 326 in 9 to 688, then 1001 to 1012, 40000 and 40001.
    std::set<int> serverOutside;
    for (const int n : server) {
        if (n < 9 || n > 688)
            serverOutside.insert(n);
    }
    std::set<int> expectedServer{40000, 40001};
    for (int n = 1001; n <= 1012; ++n)
        expectedServer.insert(n);
    EXPECT_EQ(server.size() - serverOutside.size(), 326u);
    EXPECT_EQ(serverOutside, expectedServer);
}

// (category, number) pairs of one side.
using Listed = std::set<std::pair<std::string, int>>;

Listed listed(const std::map<std::string, std::vector<int>>& byCategory) {
    Listed all;
    for (const auto& [category, numbers] : byCategory) {
        for (const int n : numbers)
            all.insert({category, n});
    }
    return all;
}

TEST(Catalogue, DescriptorValuesOtherThanTheDefaults) {
    Listed broadcast, clear, connecting;
    for (const Entry& e : registered()) {
        const PacketInfo& info = *e.type->info;
        const std::string side = e.client ? "client " : "server ";
        if (info.broadcast)
            broadcast.insert({side + e.category, info.packetNo});
        if (!info.encript)
            clear.insert({side + e.category, info.packetNo});
        if (info.state == ClientState::CONECCTED)
            connecting.insert({side + e.category, info.packetNo});
    }
    EXPECT_EQ(broadcast, listed({
                             {"server 基本功能", {46, 47, 49, 50, 55,  64,  72,  73,  74,  78,
                                                  80, 82, 83, 85, 105, 138, 145, 152, 154, 155}},
                             {"server 技能相关", {94, 95, 96, 97, 98, 116, 117, 118, 119, 124}},
                             {"server 交易相关", {156, 159}},
                             {"server 社交功能", {179}},
                             {"server 行会相关", {223}},
                             {"server 龙卫相关", {327}},
                         }));
    EXPECT_EQ(clear, listed({{"client 登陆网关", {1001}}, {"server 登陆网关", {1002}}}));
    EXPECT_EQ(connecting, listed({{"client 登陆网关", {1001, 1002, 1003, 1004, 1005, 20000}},
                                  {"client 基本功能", {1006}}}));
}

TEST(Catalogue, ExactlyTheStatedServerTypesCanBeBuilt) {
    const std::map<std::string, std::vector<std::pair<int, std::string>>> stated = {
        {"基本功能", {{12, "同步角色数据"},  {14, "同步角色属性"},   {15, "同步背包大小"},
                      {17, "同步背包信息"},  {18, "同步技能信息"},   {19, "同步技能栏位"},
                      {20, "同步任务进度"},  {21, "同步击杀成就"},   {22, "同步声望列表"},
                      {24, "同步称号信息"},  {25, "同步师门信息"},   {28, "同步坐骑列表"},
                      {29, "同步成就进度"},  {33, "同步数据结束"},   {39, "玩家进入场景"},
                      {46, "对象角色走动"},  {47, "对象角色跑动"},   {48, "对象角色停止"},
                      {50, "对象转动方向"},  {60, "对象进入视野"},   {62, "对象离开视野"},
                      {64, "同步玩家外观"},  {65, "同步Npcc数据"},   {75, "角色经验变动"},
                      {77, "同步属性变动"},  {78, "同步对象体力"},   {79, "同步对象魔力"},
                      {82, "玩家名字变灰"},  {105, "切换战斗姿态"},  {128, "玩家物品变动"},
                      {148, "同步货币数量"}, {186, "同步客户变量"},  {187, "同步补充变量"},
                      {317, "同步选中坐骑"}, {360, "同步天赋信息"},  {372, "同步岚曜之力"},
                      {513, "同步角色信息"}, {1005, "角色创建成功"}, {1012, "同步服务状态"}}},
        {"登陆网关",
         {{45, "网速测试应答"},
          {1002, "账号成功登陆"},
          {1003, "进入游戏应答"},
          {1004, "返回角色列表"},
          {1010, "登陆查询应答"}}},
        {"技能相关",
         {{94, "开始释放技能"},
          {96, "触发技能正常"},
          {99, "技能释放完成"},
          {101, "角色装配铭文"},
          {108, "同步冷却列表"},
          {109, "添加技能冷却"},
          {116, "对象添加状态"},
          {117, "对象移除状态"},
          {120, "同步状态列表"}}},
        {"任务相关",
         {{169, "同步悬赏剩余"},
          {170, "同步悬赏任务"},
          {280, "同步日常活跃"},
          {281, "同步日常奖励"}}},
        {"未知功能", {{301, "服务端未知封包301"}}},
        {"商城功能", {{322, "同步特权信息"}, {657, "同步元宝数量"}}},
        {"社交功能", {{541, "接收聊天消息"}}},
        {"邮箱相关", {{578, "未读邮件提醒"}}},
        {"行会相关",
         {{583, "行会名字应答"},
          {588, "同步行会信息"},
          {605, "属性修改通知"},
          {647, "同步会员信息"}}},
    };
    std::set<std::string> expected;
    for (const auto& [category, types] : stated) {
        for (const auto& [number, name] : types) {
            expected.insert(category + " " + std::to_string(number) + " " + name);
        }
    }
    std::set<std::string> built;
    for (const Entry& e : registered()) {
        if (e.type->constructByType == nullptr)
            continue;
        EXPECT_FALSE(e.client) << e.type->simpleName;
        built.insert(e.category + " " + std::to_string(e.type->info->packetNo) + " " +
                     std::string(e.type->simpleName));
    }
    EXPECT_EQ(built.size(), 66u);
    EXPECT_EQ(built, expected);
}

// Numbers of any width as one, so the table need not repeat each field's type.
FieldValue asNumberOrBytes(const FieldValue& value) {
    return std::visit(
        [](const auto& v) -> FieldValue {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
                return std::int64_t{v};
            } else {
                return v;
            }
        },
        value);
}

TEST(Catalogue, InitialValuesOfBuiltTypes) {
    // (type, field) -> the value a new packet holds; every other field starts at zero or nothing.
    const std::map<std::pair<std::string, std::string>, FieldValue> stated = {
        {{"同步角色数据", "固定常量"}, std::int64_t{2147483647}},
        {{"同步角色数据", "特修折扣"}, std::int64_t{10000}},
        {{"同步角色数据", "未知数值1"}, std::int64_t{1}},
        {{"同步角色数据", "未知数值2"}, std::int64_t{2}},
        {{"同步角色数据", "未知数值3"}, std::int64_t{1}},
        {{"同步Npcc数据", "对象质量"}, std::int64_t{3}},
        {{"开始释放技能", "加速率一"}, std::int64_t{10000}},
        {{"开始释放技能", "加速率二"}, std::int64_t{10000}},
        {{"触发技能正常", "技能分段"}, std::int64_t{1}},
        {{"触发技能正常", "命中描述"}, ByteArray{0}},
        {{"同步特权信息", "字节数组"}, ByteArray{2}},
        {{"同步天赋信息", "未知数据1"}, std::int64_t{-104}},
        {{"同步天赋信息", "未知数据2"}, std::int64_t{103}},
        {{"同步天赋信息", "体力技能"}, std::int64_t{-1}},
        {{"同步天赋信息", "魔防技能"}, std::int64_t{-1}},
        {{"同步天赋信息", "破防技能"}, std::int64_t{-1}},
        {{"同步天赋信息", "神攻技能"}, std::int64_t{-1}},
        {{"同步天赋信息", "特攻技能"}, std::int64_t{-1}},
        {{"登陆查询应答", "版本节点"}, std::int64_t{7}},
    };
    int checked = 0;
    for (const Entry& e : registered()) {
        if (e.type->constructByType == nullptr)
            continue;
        const auto packet = e.type->constructByType();
        for (const FieldEntry& f : e.fields) {
            const FieldValue value = f.get(*packet);
            const auto it = stated.find({std::string(e.type->simpleName), std::string(f.name)});
            if (it != stated.end()) {
                EXPECT_TRUE(asNumberOrBytes(value) == asNumberOrBytes(it->second))
                    << e.type->simpleName << "." << f.name;
                ++checked;
            } else {
                const bool zero = std::visit(
                    [](const auto& v) {
                        using T = std::decay_t<decltype(v)>;
                        if constexpr (std::is_same_v<T, std::monostate>) {
                            return true;
                        } else if constexpr (std::is_arithmetic_v<T>) {
                            return v == 0;
                        } else {
                            return false;  // an array, text or cell where nothing was expected
                        }
                    },
                    value);
                EXPECT_TRUE(zero) << e.type->simpleName << "." << f.name;
            }
        }
    }
    EXPECT_EQ(checked, static_cast<int>(stated.size()));
}

TEST(Catalogue, IrregularDescriptorsAreKeptAsDeclared) {
    struct Case {
        bool client;
        int number;
        const char* field;
        ValueKind kind;
        int position, length;
        bool unsigned_;
    };
    const Case cases[] = {
        {true, 49, "物品位置", ValueKind::Integer, 6, 6, false},
        {true, 107, "物品价格", ValueKind::Integer, 7, 1, false},
        {false, 109, "冷却编号", ValueKind::Integer, 2, 2, false},
        {false, 157, "物品数量", ValueKind::Integer, 5, 1, true},
        {false, 178, "任务编号", ValueKind::Byte, 2, 2, false},
        {false, 194, "当前高度", ValueKind::Integer, 30, 4, true},
        {false, 522, "攻击模式", ValueKind::Byte, 50, 4, false},
        {false, 571, "祝贺等级", ValueKind::Integer, 6, 1, false},
        {false, 602, "脱离方式", ValueKind::Byte, 2, 4, false},
        {false, 644, "页码", ValueKind::Integer, 2, 2, false},
        {false, 1001, "错误代码", ValueKind::Integer, 2, 4, true},
        {false, 132, "Unknown1", ValueKind::Integer, 2, 2, true},
        {false, 179, "玩家名字", ValueKind::String, 0, 0, false},
    };
    const auto& registry = ByteBufferStreamFactory::INSTANCE.get();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.number << " " << c.field);
        const PacketType* type = (c.client ? registry.getClientPacketClassMapping()
                                           : registry.getServerPacketClassMapping())
                                     .find(c.number);
        ASSERT_NE(type, nullptr);
        const auto fields = type->fields();
        const auto it = std::find_if(fields.begin(), fields.end(),
                                     [&](const FieldEntry& f) { return f.name == c.field; });
        ASSERT_NE(it, fields.end());
        EXPECT_EQ(it->type.kind, c.kind);
        EXPECT_EQ(it->info.position, c.position);
        EXPECT_EQ(it->info.length, c.length);
        EXPECT_EQ(it->info.unsigned_, c.unsigned_);
    }
}

// A type's layout in the notation of the catalogue's tables.
std::string layout(const PacketType& type) {
    static const std::map<ValueKind, std::string> words = {
        {ValueKind::Boolean, "boolean"},  {ValueKind::Byte, "byte"},
        {ValueKind::Short, "short"},      {ValueKind::Integer, "int"},
        {ValueKind::Long, "long"},        {ValueKind::Point, "Point"},
        {ValueKind::ByteArray, "byte[]"}, {ValueKind::String, "String"},
    };
    std::string text = std::to_string(type.info->packetNo) + " " + std::string(type.simpleName) +
                       " " + std::to_string(type.info->length) + ":";
    for (const FieldEntry& f : type.fields()) {
        text += " " + std::string(f.name) + " " + words.at(f.type.kind) + " " +
                std::to_string(f.info.position) + "/" + std::to_string(f.info.length) +
                (f.info.unsigned_ ? " unsigned" : "") + (f.info.reverse ? " reverse" : "") +
                (f.info.raw ? " raw" : "") + ";";
    }
    return text;
}

TEST(Catalogue, LayoutsTheSystemReadsOrWrites) {
    const auto& registry = ByteBufferStreamFactory::INSTANCE.get();
    const auto& server = registry.getServerPacketClassMapping();
    const auto& client = registry.getClientPacketClassMapping();
    EXPECT_EQ(
        layout(*server.find(12)),
        "12 同步角色数据 176: 觉醒经验 long 2/4 unsigned; 当前经验 long 10/4 unsigned; 所需经验 "
        "long 18/4 unsigned;"
        " 觉醒上限 long 26/4 unsigned; 角色编号 int 34/4; 当前地图 int 38/4; 固定常量 int 58/4; "
        "双倍经验 int 62/4;"
        " 当前PK值 int 70/4; 当前时间 int 90/4; 当前坐标 Point 114/4; 当前高度 int 118/2 unsigned;"
        " 当前朝向 int 120/2 unsigned; 开放等级 int 124/4; 特修折扣 short 128/2; 角色职业 byte "
        "130/1;"
        " 角色性别 byte 131/1; 当前等级 byte 132/1; 未知数值1 byte 138/1; 未知数值2 byte 139/1;"
        " 攻击模式 byte 140/1; 未知数值3 byte 141/1;");
    EXPECT_EQ(layout(*server.find(1004)), "1004 返回角色列表 849: 列表描述 byte[] 2/846;");
    EXPECT_EQ(layout(*server.find(1005)), "1005 角色创建成功 96: 角色描述 byte[] 2/94;");
    EXPECT_EQ(
        layout(*client.find(11030)),
        "11030 激活扩展设置 128: 通用配置 int 2/4; 职业配置 int 6/4; 额外数据 String 10/118;");
    EXPECT_EQ(layout(*client.find(1001)),
              "1001 客户账号登录 164: 登录门票 String 72/38; 物理地址 String 136/17;");
    EXPECT_EQ(layout(*client.find(20000)),
              "20000 客户地址修正 10: 地址1 short 2/2; 地址2 short 4/2; 地址3 short 6/2; 地址4 "
              "short 8/2;");
    EXPECT_EQ(layout(*server.find(40001)),
              "40001 超管在线信息 30: 网络连线 int 2/4; 副本数量 int 6/4; 在线玩家 int 10/4; "
              "宠物数量 int 14/4;"
              " 怪物数量 int 18/4; 次要对象 int 22/4; 激活对象 int 26/4;");
    EXPECT_EQ(
        layout(*server.find(40000)),
        "40000 超管查询应答 115: 角色编号 int 2/4; 角色职业 byte 6/1; 角色性别 byte 7/1; 角色等级 "
        "byte 8/1;"
        " 元宝数量 int 10/4; 创建时间 int 14/4; 登录时间 int 22/4; 监禁时间 int 26/4; 网络地址 "
        "long 30/8;"
        " 角色名字 String 38/34; 所属账号 String 72/34; 封禁状态 boolean 106/1; 禁言时间 int 107/4;"
        " 返点比例 int 111/4;");
}

TEST(Catalogue, SimpleNamesAreUniqueAcrossBothSides) {
    std::set<std::string_view> names;
    for (const Entry& e : registered()) {
        EXPECT_TRUE(names.insert(e.type->simpleName).second) << e.type->simpleName;
    }
    EXPECT_EQ(names.size(), 639u);
}

// The list resources exactly as built into the program.
TEST(CodecLists, FormatOfTheBuiltInLists) {
    struct Case {
        const char* name;
        std::size_t lines;
        std::size_t bytes;  // 0: not stated
    };
    for (const Case c :
         {Case{"/delegate-readers.txt", 13, 514}, Case{"/delegate-writers.txt", 13, 514},
          Case{"/game-packets.txt", 639, 0}}) {
        SCOPED_TRACE(c.name);
        const auto text = ByteBufferStreamFactory::builtInResource(c.name);
        ASSERT_TRUE(text.has_value());
        if (c.bytes != 0) {
            EXPECT_EQ(text->size(), c.bytes);
        }
        EXPECT_NE(text->substr(0, 3), "\xEF\xBB\xBF");
        EXPECT_NE(text->back(), '\n');
        std::size_t lines = 1;
        for (std::size_t i = 0; i < text->size(); ++i) {
            if ((*text)[i] == '\n') {
                ASSERT_GT(i, 0u);
                EXPECT_EQ((*text)[i - 1], '\r') << "line " << lines;
                ++lines;
            } else if ((*text)[i] == '\r') {
                EXPECT_EQ((*text)[i + 1], '\n');
            }
        }
        EXPECT_EQ(lines, c.lines);
    }
    const std::string packets = *ByteBufferStreamFactory::builtInResource("/game-packets.txt");
    std::set<std::string> names;
    int client = 0, server = 0;
    for (std::size_t start = 0; start < packets.size();) {
        const std::size_t end = std::min(packets.find("\r\n", start), packets.size());
        const std::string name = packets.substr(start, end - start);
        EXPECT_TRUE(names.insert(name).second) << name;
        client += name.starts_with("com.kelto.protocol.packet4client.");
        server += name.starts_with("com.kelto.protocol.packet4server.");
        EXPECT_NE(findBuiltInType(name), nullptr) << name;
        start = end + 2;
    }
    EXPECT_EQ(client, 299);
    EXPECT_EQ(server, 340);
    EXPECT_EQ(names.count("com.kelto.protocol.SkipGamePacket"), 0u);
}

}  // namespace
}  // namespace com::kelto::protocol
