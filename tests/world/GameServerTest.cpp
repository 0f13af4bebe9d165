// The local world's game server, started for real on its port; the test plays the game client
// over a plain socket and reads the server's packets with the codec, as the relay's decoder
// reads them.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "StartedProgram.h"
#include "TestSupport.h"
#include "protocol/PacketStreamFactory.h"
#include "protocol/packet4client/Packets.h"
#include "protocol/packet4server/Packets.h"
#include "starter/codec/ByteBufferStream.h"
#include "starter/codec/ByteBufferStreamFactory.h"
#include "tests/support/NamedRows.h"

namespace com::kelto::starter {
namespace {

using namespace std::chrono_literals;
using fixtures::StartedProgram;
using ::kelto::test::PrintTo;
using protocol::GamePacket;
namespace server = protocol::packet4server;
namespace client = protocol::packet4client;

using Clock = std::chrono::steady_clock;
using Role = std::tuple<std::int32_t, std::string, int, int>;  // id, name, class, level

const std::vector<Role> kRoles{{1001, "青云", 4, 35}, {1002, "赤焰", 1, 28}};

// The roles of a role list, read from its records as the launcher reads them.
std::vector<Role> rolesOf(const server::登陆网关::返回角色列表& list) {
    protocol::ByteArray records = list.列表描述.value_or(protocol::ByteArray{});
    ByteBufferStream stream(records);
    std::vector<Role> roles;
    for (int i = 0, count = stream.readByte(); i < count; ++i) {
        const int at = 1 + 94 * i;
        stream.readerIndex(at);
        const std::int32_t id = stream.readInt();
        const auto name = records.begin() + at + 4;
        roles.emplace_back(id, std::string(name, std::find(name, name + 56, 0)), records[at + 61],
                           records[at + 67]);
    }
    return roles;
}

// The game client's end of the connection.
class Connection {
public:
    explicit Connection(std::uint16_t port) : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(port);
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(socket_, reinterpret_cast<const sockaddr*>(&at), sizeof(at)) == 0;
    }
    ~Connection() { close(); }

    bool connected() const { return connected_; }
    // Every byte that came from the server so far.
    const protocol::ByteArray& received() const { return received_; }

    void send(const GamePacket& packet) {
        const auto bytes = packet.pack(ByteBufferStreamFactory::INSTANCE);
        ASSERT_EQ(::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }

    // The next packet of the types the test reads, within `limit`; every other is stepped
    // over.
    std::shared_ptr<const GamePacket> next(std::chrono::milliseconds limit) {
        const protocol::PacketTypeSet read{&server::登陆网关::返回角色列表::keltoType,
                                           &server::基本功能::同步角色数据::keltoType,
                                           &server::登陆网关::网速测试应答::keltoType};
        const auto until = Clock::now() + limit;
        for (;;) {
            ByteBufferStream stream(pending_);
            const auto packet =
                GamePacket::parse(stream, ByteBufferStreamFactory::INSTANCE, false, &read);
            pending_.erase(pending_.begin(), pending_.begin() + stream.readerIndex());
            if (packet != nullptr && packet != GamePacket::SKIP) {
                return packet;
            }
            if (packet == nullptr && !receive(until)) {
                ADD_FAILURE() << "waited " << limit.count() << " ms for the server's next packet";
                return nullptr;
            }
        }
    }

    void close() {
        if (socket_ >= 0) {
            ::close(socket_);
            socket_ = -1;
        }
    }

private:
    bool receive(Clock::time_point until) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        pollfd ready{socket_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        std::uint8_t buffer[8192];
        const ssize_t count = ::recv(socket_, buffer, sizeof buffer, 0);
        if (count <= 0) {
            return false;
        }
        pending_.insert(pending_.end(), buffer, buffer + count);
        received_.insert(received_.end(), buffer, buffer + count);
        return true;
    }

    int socket_;
    bool connected_ = false;
    protocol::ByteArray pending_;
    protocol::ByteArray received_;
};

template <typename Packet>
const Packet* as(const std::shared_ptr<const GamePacket>& packet) {
    return dynamic_cast<const Packet*>(packet.get());
}

class GameServer : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.awaitLineStarting("listening on 127.0.0.1:7000", 20s))
            << "waited 20 s for the game server to listen";
        connection_ = std::make_unique<Connection>(7000);
        ASSERT_TRUE(connection_->connected());
    }

    Connection& connection() { return *connection_; }

    // Whether the next role packets are the role list of the account and then `id`'s data.
    void expectEntry(std::int32_t id) {
        const auto list = connection().next(20s);
        ASSERT_NE(as<server::登陆网关::返回角色列表>(list), nullptr) << "no role list";
        EXPECT_EQ(rolesOf(*as<server::登陆网关::返回角色列表>(list)), kRoles);
        const auto data = connection().next(20s);
        const auto* entered = as<server::基本功能::同步角色数据>(data);
        ASSERT_NE(entered, nullptr) << "no role data";
        const auto role = std::find_if(kRoles.begin(), kRoles.end(),
                                       [id](const Role& role) { return std::get<0>(role) == id; });
        EXPECT_EQ(entered->角色编号, id);
        EXPECT_EQ(entered->角色职业, std::get<2>(*role));
        EXPECT_EQ(entered->当前等级, std::get<3>(*role));
    }

    // Where the server keeps its transcript.
    fixtures::ScratchDirectory scratch_;
    StartedProgram server_{{KELTO_FAKE_GAME_SERVER, "--transcript", scratch_.path().string()}};

private:
    std::unique_ptr<Connection> connection_;
};

TEST_F(GameServer, SendsTheRoleListThenTheFirstRolesEntry) {
    expectEntry(1001);
}

TEST_F(GameServer, LetsTheRoleTheClientChoosesEnterAfterTheRoleSelection) {
    ASSERT_NO_FATAL_FAILURE(expectEntry(1001));
    client::基本功能::客户进入游戏 choice;
    choice.角色编号 = 1002;
    connection().send(choice);
    expectEntry(1002);
    EXPECT_TRUE(server_.awaitLineStarting("received 客户进入游戏 角色编号=1002", 20s));
}

TEST_F(GameServer, AnswersTheClientsSpeedTest) {
    client::登陆网关::客户网速测试 test;
    test.客户时间 = 123456;
    connection().send(test);
    for (auto packet = connection().next(20s); packet != nullptr; packet = connection().next(20s)) {
        if (const auto* answer = as<server::登陆网关::网速测试应答>(packet)) {
            EXPECT_EQ(answer->当前时间, 123456);
            return;
        }
    }
}

struct SettingsCase {
    const char* name;
    std::int32_t general;
    std::int32_t ofTheClass;
    std::string extra;
    std::string printed;
};

class Settings : public GameServer, public testing::WithParamInterface<SettingsCase> {};

TEST_P(Settings, ArePrintedByTheirFieldNames) {
    client::外置扩展::激活扩展设置 settings;
    settings.通用配置 = GetParam().general;
    settings.职业配置 = GetParam().ofTheClass;
    settings.额外数据 = GetParam().extra;
    connection().send(settings);
    const std::string printed = GetParam().printed;
    EXPECT_TRUE(server_.awaitLine(printed, 20s)) << "waited 20 s for the line " << printed;
}

INSTANTIATE_TEST_SUITE_P(
    SettingsPacket, Settings,
    testing::Values(
        SettingsCase{"taoist", 0x205, 0x3001, "50",
                     R"(received 激活扩展设置 通用配置=517 职业配置=12289 额外数据="50")"},
        SettingsCase{"mage", 1, 1, "半兽人,骷髅",
                     R"(received 激活扩展设置 通用配置=1 职业配置=1 额外数据="半兽人,骷髅")"},
        SettingsCase{"nothing_on", 0, 0, "",
                     R"(received 激活扩展设置 通用配置=0 职业配置=0 额外数据="")"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameServer, WritesEveryByteOfEachWayToItsTranscript) {
    ASSERT_NO_FATAL_FAILURE(expectEntry(1001));
    client::登陆网关::客户网速测试 test;
    test.客户时间 = 7;
    connection().send(test);
    ASSERT_TRUE(server_.awaitLineStarting("received 客户网速测试", 20s));
    const protocol::ByteArray came = connection().received();
    connection().close();
    ASSERT_TRUE(server_.awaitEnd(20s)) << "waited 20 s for the server to end";

    const auto file = [](const char* name) {
        std::ifstream in(name, std::ios::binary);
        return protocol::ByteArray(std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(file("server-received"), test.pack(ByteBufferStreamFactory::INSTANCE));
    // What the test had not read yet when it closed may follow.
    const protocol::ByteArray sent = file("server-sent");
    ASSERT_GE(sent.size(), came.size());
    EXPECT_TRUE(std::equal(came.begin(), came.end(), sent.begin()));
}

TEST_F(GameServer, EndsWhenTheConnectionEnds) {
    ASSERT_NO_FATAL_FAILURE(expectEntry(1001));
    connection().close();
    EXPECT_TRUE(server_.awaitLineStarting("connection ended", 20s));
    const auto end = server_.awaitEnd(20s);
    ASSERT_TRUE(end) << "waited 20 s for the server to end";
    EXPECT_EQ(end->status, 0);
}

}  // namespace
}  // namespace com::kelto::starter
