#include <gtest/gtest.h>

#include "tests/support/PrintedLines.h"

#include <map>
#include <set>
#include <thread>

#include "protocol/Catalogue.h"
#include "protocol/packet4client/Packets.h"
#include "protocol/packet4server/Packets.h"
#include "starter/codec/ByteBufferStreamFactory.h"
#include "tests/codec/SamplePackets.h"

namespace com::kelto::starter {
namespace {

using namespace protocol;

const std::string READERS = *ByteBufferStreamFactory::builtInResource("/delegate-readers.txt");
const std::string WRITERS = *ByteBufferStreamFactory::builtInResource("/delegate-writers.txt");
const std::string PACKETS = *ByteBufferStreamFactory::builtInResource("/game-packets.txt");

// A registry made from the given list texts; a list left out is a missing resource.
struct Lists {
    std::optional<std::string> readers = READERS;
    std::optional<std::string> writers = WRITERS;
    std::optional<std::string> packets = PACKETS;
};

// A type without a descriptor, which the program itself never has.
const PacketType undescribed{"com.kelto.protocol.packet4server.测试样例", "无描述", nullptr,
                             [] { return std::span<const FieldEntry>(); }, nullptr};

const TypeEntry* resolveForTests(std::string_view name) {
    static const std::map<std::string, TypeEntry, std::less<>> extra = {
        {undescribed.qualifiedName(), TypeEntry{.packet = &undescribed}},
        {packet4server::测试样例::样例定长::keltoType.qualifiedName(),
         TypeEntry{.packet = &packet4server::测试样例::样例定长::keltoType}},
    };
    if (const auto it = extra.find(name); it != extra.end())
        return &it->second;
    return findBuiltInType(name);
}

struct Made {
    std::unique_ptr<ByteBufferStreamFactory> registry;
    std::string printed;
};

Made make(const Lists& lists) {
    testing::internal::CaptureStdout();
    auto registry = std::make_unique<ByteBufferStreamFactory>(
        [&](std::string_view name) -> std::optional<std::string> {
            if (name == "/delegate-readers.txt")
                return lists.readers;
            if (name == "/delegate-writers.txt")
                return lists.writers;
            if (name == "/game-packets.txt")
                return lists.packets;
            return std::nullopt;
        },
        &resolveForTests);
    return {std::move(registry), testing::internal::GetCapturedStdout()};
}

const ValueKind KINDS_WITH_PLAIN_FORM[] = {ValueKind::Boolean, ValueKind::Byte, ValueKind::Short,
                                           ValueKind::Integer, ValueKind::Long};

TEST(Registry, BuiltInCodecsAreFiledUnderBothForms) {
    const auto& registry = ByteBufferStreamFactory::INSTANCE.get();
    EXPECT_EQ(registry.getDelegateReaders().size(), 13);
    EXPECT_EQ(registry.getDelegateWriters().size(), 13);
    std::set<const void*> readers;
    std::set<const void*> writers;
    for (int kind = 0; kind <= static_cast<int>(ValueKind::String); ++kind) {
        const ValueType object = ValueType::object(static_cast<ValueKind>(kind));
        if (const auto* r = registry.getDelegateReaders().find(object))
            readers.insert(r);
        if (const auto* w = registry.getDelegateWriters().find(object))
            writers.insert(w);
    }
    EXPECT_EQ(readers.size(), 8u);  // BooleanReader is listed twice and made once
    EXPECT_EQ(writers.size(), 8u);
    for (const ValueKind kind : KINDS_WITH_PLAIN_FORM) {
        EXPECT_NE(registry.getDelegateReaders().find(ValueType::primitive(kind)), nullptr);
        EXPECT_EQ(registry.getDelegateReaders().find(ValueType::primitive(kind)),
                  registry.getDelegateReaders().find(ValueType::object(kind)));
        EXPECT_EQ(registry.getDelegateWriters().find(ValueType::primitive(kind)),
                  registry.getDelegateWriters().find(ValueType::object(kind)));
    }
    for (const ValueKind kind : {ValueKind::Float, ValueKind::Double}) {
        EXPECT_EQ(registry.getDelegateReaders().find(ValueType::object(kind)), nullptr);
    }
}

TEST(Registry, NumbersResolvePerSide) {
    const auto& registry = ByteBufferStreamFactory::INSTANCE.get();
    const auto& client = registry.getClientPacketClassMapping();
    const auto& server = registry.getServerPacketClassMapping();
    struct Case {
        bool fromClient;
        int number;
        const PacketType* type;
    };
    const Case cases[] = {
        {true, 252, &packet4client::任务相关::群英七天乐::keltoType},
        {false, 252, &packet4server::装备相关::成功合成灵石::keltoType},
        {true, 12, &packet4client::基本功能::场景加载完成::keltoType},
        {false, 12, &packet4server::基本功能::同步角色数据::keltoType},
        {true, 11, &packet4client::基本功能::退出当前副本::keltoType},
        {false, 1004, &packet4server::登陆网关::返回角色列表::keltoType},
        {true, 1004, &packet4client::登陆网关::彻底删除角色::keltoType},
        {false, 40000, &packet4server::外置扩展::超管查询应答::keltoType},
        {false, 40001, &packet4server::外置扩展::超管在线信息::keltoType},
        {true, 40000, nullptr},
        {false, 0, nullptr},
        {false, -1, nullptr},
        {false, 65536, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.fromClient ? "client " : "server ") << c.number);
        EXPECT_EQ((c.fromClient ? client : server).find(c.number), c.type);
    }
    EXPECT_EQ(client.size(), 298);
    EXPECT_EQ(server.size(), 340);
}

TEST(Registry, FieldListsOfTypesWithoutFieldsAndOfTheTypeNoNumberReaches) {
    const auto& registry = ByteBufferStreamFactory::INSTANCE.get();
    const auto& fields = registry.getPacketFieldMapping();
    EXPECT_EQ(fields.size(), 639);
    const auto* reserved = fields.find(packet4client::未知功能::预留封包零三::keltoType);
    ASSERT_NE(reserved, nullptr);
    EXPECT_TRUE(reserved->empty());
    const auto* leave = fields.find(packet4client::基本功能::退出当前副本::keltoType);
    ASSERT_NE(leave, nullptr);
    EXPECT_TRUE(leave->empty());
    int reaching = 0;
    registry.getClientPacketClassMapping().forEach([&](int, const PacketType& type) {
        reaching += &type == &packet4client::未知功能::预留封包零三::keltoType ? 1 : 0;
    });
    EXPECT_EQ(reaching, 0);
    EXPECT_EQ(fields.find(SkipGamePacket::keltoType), nullptr);
    registry.getServerPacketClassMapping().forEach(
        [](int, const PacketType& type) { EXPECT_NE(&type, &SkipGamePacket::keltoType); });
}

TEST(Registry, ReadingTheLists) {
    const std::string intReader = "com.kelto.protocol.reader.IntegerReader";
    const std::string stringReader = "com.kelto.protocol.reader.StringReader";
    const std::string roleData = "com.kelto.protocol.packet4server.基本功能.同步角色数据";
    const std::string roleList = "com.kelto.protocol.packet4server.登陆网关.返回角色列表";
    struct Case {
        const char* name;
        Lists lists;
        int readerKeys;
        int writerKeys;
        int packetTypes;
    };
    const std::vector<Case> cases = {
        {"a blank line is skipped",
         {.readers = intReader + "\r\n \t\r\n" + stringReader},
         3,
         13,
         639},
        {"LF, CR and CR LF all end lines",
         {.readers = intReader + "\n" + stringReader + "\r" + intReader + "\r\n"},
         3,
         13,
         639},
        {"a trailing blank stops the list there",
         {.readers = intReader + "\r\n" + stringReader + " \r\n" + intReader},
         2,
         13,
         639},
        {"a blank before a name stops it too",
         {.packets = roleData + "\r\n " + roleList},
         13,
         13,
         1},
        {"a byte-order mark loses the first name",
         {.readers = "\xEF\xBB\xBF" + intReader + "\r\n" + stringReader},
         0,
         13,
         639},
        {"an unknown name ends the list",
         {.packets = roleData + "\r\ncom.kelto.protocol.Nothing\r\n" + roleList},
         13,
         13,
         1},
        {"a name twice counts once", {.packets = roleData + "\r\n" + roleData}, 13, 13, 1},
        {"an empty list", {.writers = ""}, 13, 0, 639},
        {"a missing list", {.readers = std::nullopt}, 0, 13, 639},
        {"a reader in the packet list is passed over",
         {.packets = intReader + "\r\n" + roleData},
         13,
         13,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Made made = make(c.lists);
        EXPECT_EQ(made.printed, "");
        EXPECT_EQ(made.registry->getDelegateReaders().size(), c.readerKeys);
        EXPECT_EQ(made.registry->getDelegateWriters().size(), c.writerKeys);
        EXPECT_EQ(made.registry->getPacketFieldMapping().size(), c.packetTypes);
    }
}

TEST(Registry, TypeWithoutDescriptorIsSkipped) {
    const Made made =
        make({.packets = undescribed.qualifiedName() + "\r\n" +
                         packet4server::测试样例::样例定长::keltoType.qualifiedName()});
    EXPECT_EQ(made.printed, "");
    EXPECT_EQ(made.registry->getPacketFieldMapping().size(), 1);
    EXPECT_EQ(made.registry->getPacketFieldMapping().find(undescribed), nullptr);
    EXPECT_EQ(made.registry->getServerPacketClassMapping().find(60001),
              &packet4server::测试样例::样例定长::keltoType);
}

TEST(Registry, ACodecOfTheWrongKindEndsRegistrationWithAMessage) {
    struct Case {
        const char* name;
        Lists lists;
        int readerKeys;
        int writerKeys;
    };
    const std::vector<Case> cases = {
        {"a packet type listed as a reader",
         {.readers = "com.kelto.protocol.reader.IntegerReader\r\ncom.kelto.protocol.packet4server."
                     "基本功能.同步角色数据\r\n"
                     "com.kelto.protocol.reader.ByteReader"},
         2,
         0},
        {"a writer listed as a reader",
         {.readers = "com.kelto.protocol.writer.IntegerWriter"},
         0,
         0},
        {"a reader listed as a writer",
         {.writers = "com.kelto.protocol.reader.IntegerReader"},
         13,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Made made = make(c.lists);
        const auto printed = ::kelto::test::printedLines(made.printed);
        ASSERT_GE(printed.size(), 2u);
        EXPECT_EQ(printed[0], "Delegate Class Load Failed");
        EXPECT_NE(printed[1].find("is not a field"), std::string::npos) << printed[1];
        EXPECT_EQ(made.registry->getDelegateReaders().size(), c.readerKeys);
        EXPECT_EQ(made.registry->getDelegateWriters().size(), c.writerKeys);
        // Nothing after the failure is registered.
        EXPECT_EQ(made.registry->getPacketFieldMapping().size(), 0);
        EXPECT_EQ(made.registry->getServerPacketClassMapping().size(), 0);
        EXPECT_EQ(made.registry->getClientPacketClassMapping().size(), 0);
    }
}

TEST(Registry, ResourceThatCannotBeReadContributesNothing) {
    testing::internal::CaptureStdout();
    const ByteBufferStreamFactory registry(
        [](std::string_view name) -> std::optional<std::string> {
            if (name == "/delegate-writers.txt")
                throw std::runtime_error("unreadable");
            return ByteBufferStreamFactory::builtInResource(name);
        },
        &findBuiltInType);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(registry.getDelegateWriters().size(), 0);
    EXPECT_EQ(registry.getDelegateReaders().size(), 13);
    EXPECT_EQ(registry.getPacketFieldMapping().size(), 639);
}

TEST(Registry, FirstAccessFromManyThreadsMakesOneRegistry) {
    std::vector<const ByteBufferStreamFactory*> seen(8);
    std::vector<int> sizes(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&, i] {
            const auto& registry = ByteBufferStreamFactory::INSTANCE.get();
            seen[i] = &registry;
            sizes[i] = registry.getPacketFieldMapping().size();
        });
    }
    for (auto& t : threads)
        t.join();
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i], seen[0]);
        EXPECT_EQ(sizes[i], 639);
    }
}

}  // namespace
}  // namespace com::kelto::starter
