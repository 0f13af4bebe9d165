#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/write.hpp>

#include "FakeGameServer.h"
#include "RelayTestSupport.h"
#include "TestData.h"
#include "protocol/packet4client/Packets.h"
#include "protocol/packet4server/Packets.h"
#include "starter/codec/ByteBufferStreamFactory.h"
#include "tests/support/NamedRows.h"

namespace com::kelto::starter {
namespace {

using namespace std::chrono_literals;
using asio::ip::tcp;
using fixtures::eventually;
using fixtures::FakeGameServer;

using ::kelto::test::PrintTo;

// The bytes of `chunks` of one decoder, in the order they were handed over.
Bytes joined(const std::vector<Chunk>& chunks, const std::string& decoder) {
    Bytes all;
    for (const auto& chunk : chunks) {
        if (chunk.decoder == decoder) {
            all.insert(all.end(), chunk.bytes.begin(), chunk.bytes.end());
        }
    }
    return all;
}

testing::AssertionResult sameBytes(const Bytes& actual, const Bytes& expected) {
    if (actual == expected) {
        return testing::AssertionSuccess();
    }
    const auto [at, _] =
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    return testing::AssertionFailure() << actual.size() << " bytes instead of " << expected.size()
                                       << ", the first difference at " << (at - actual.begin());
}

// What the client's decoder got of `stream`, relayed whole to the game server before the relay
// closed: all of it, or all but its last chunk. The server may close once it has that chunk,
// and the close can reach Server-Thread before the chunk's write completion does; a completion
// after the close does nothing, so that chunk is not handed over. (The server's direction loses
// nothing: a chunk for the game client is handed over before the next read from the server,
// the one that finds the close, is started.)
testing::AssertionResult decodedOf(const Bytes& decoded, const Bytes& stream) {
    if (decoded.size() + GameProxy::BUFFER_SIZE < stream.size() || decoded.size() > stream.size() ||
        !std::equal(decoded.begin(), decoded.end(), stream.begin())) {
        return sameBytes(decoded, stream);
    }
    return testing::AssertionSuccess();
}

// Whether the client's decoder has got all of `stream` but at most its last chunk.
bool nearlyDecoded(const RecordingProxy& proxy, const Bytes& stream) {
    return joined(proxy.chunks(), "Tunnel Client Decoder").size() + GameProxy::BUFFER_SIZE >=
           stream.size();
}

Bytes packed(const protocol::GamePacket& packet) {
    return packet.pack(ByteBufferStreamFactory::INSTANCE.get());
}

Bytes ingots(int count) {
    protocol::packet4server::商城功能::同步元宝数量 packet;
    packet.元宝数量 = count;
    return packed(packet);
}

using Ingots = protocol::packet4server::商城功能::同步元宝数量;
using Settings = protocol::packet4client::外置扩展::激活扩展设置;

Settings settingsNumbered(int number) {
    Settings settings;
    settings.通用配置 = number;
    settings.额外数据 = "召唤列表";
    return settings;
}

// Writes down one number of each packet it is handed, and the thread it came on.
template <typename Packet, auto Field>
struct NumberListener : PacketListenerOf<Packet> {
    void handle(const Packet& packet) override {
        const std::lock_guard lock(mutex);
        numbers.push_back(packet.*Field);
        threads.push_back(platform::currentThreadName());
    }
    std::size_t size() {
        const std::lock_guard lock(mutex);
        return numbers.size();
    }
    std::mutex mutex;
    std::vector<int> numbers;
    std::vector<std::string> threads;
};
using IngotsListener = NumberListener<Ingots, &Ingots::元宝数量>;
using SettingsListener = NumberListener<Settings, &Settings::通用配置>;

std::vector<int> numbersUpTo(int count) {
    std::vector<int> numbers(static_cast<std::size_t>(count));
    std::iota(numbers.begin(), numbers.end(), 0);
    return numbers;
}

// The relay while its game client streams randomBytes(kStream, seed) to the game server.
class RelayStreaming : public RelayTest {
protected:
    static constexpr std::size_t kStream = 4 << 20;

    // Starts the relay and waits for `flowing` bytes of the stream at the server.
    void startStream(std::uint32_t seed, std::size_t flowing) {
        up_ = fixtures::randomBytes(kStream, seed);
        installGameClient();
        game_ = proxy_.start(
            ServerInfo("一区", "127.0.0.1", server_.port(),
                       "stream-" + std::to_string(kStream) + "-" + std::to_string(seed)));
        ASSERT_TRUE(game_);
        ASSERT_TRUE(server_.awaitConnection(20s))
            << "waited for the relay to connect to the server";
        ASSERT_TRUE(server_.awaitReceived(flowing, 20s)) << "waited for the stream to flow";
    }
    // Waits for the stream and `injected` more bytes at the server, then ends the relay.
    void finishStream(std::size_t injected) {
        ASSERT_TRUE(server_.awaitReceived(kStream + injected, 60s))
            << "waited for the stream and the packets";
        server_.close();
        ASSERT_TRUE(eventually([&] { return nearlyDecoded(proxy_, up_); }, 10s,
                               "every chunk at its decoder"));
    }

    FakeGameServer server_;
    RecordingProxy proxy_;
    std::unique_ptr<platform::Process> game_;
    Bytes up_;
};

TEST_F(RelayTest, RelaysSeveralMebibytesBothWaysAtOnceByteForByte) {
    constexpr std::size_t kEachWay = 3 << 20;
    const Bytes up = fixtures::randomBytes(kEachWay, 1);
    const Bytes down = fixtures::randomBytes(kEachWay, 2);
    installGameClient();
    FakeGameServer server;
    RecordingProxy proxy;
    const auto client = proxy.start(ServerInfo("一区", "127.0.0.1", server.port(),
                                               "stream-" + std::to_string(kEachWay) + "-1"));
    ASSERT_TRUE(client);
    ASSERT_TRUE(server.awaitConnection(20s)) << "waited for the relay to connect to the server";
    server.send(down);
    ASSERT_TRUE(server.awaitReceived(kEachWay, 60s))
        << "waited for the client's bytes at the server";
    server.close();
    ASSERT_TRUE(eventually([&] { return !client->isAlive(); }, 60s, "the game client to end"));
    ASSERT_TRUE(eventually([&] { return proxy.isClosed(); }, 10s, "the relay to close"));
    ASSERT_TRUE(eventually(
        [&] {
            return nearlyDecoded(proxy, up) &&
                   joined(proxy.chunks(), "Tunnel Server Decoder").size() >= down.size();
        },
        10s, "every chunk at its decoder"));

    EXPECT_TRUE(sameBytes(server.received(), up));
    EXPECT_EQ(readFile("client-received"),
              std::to_string(kEachWay) + " " + std::to_string(fixtures::fnv1a(down)));
    const std::vector<Chunk> chunks = proxy.chunks();
    EXPECT_TRUE(decodedOf(joined(chunks, "Tunnel Client Decoder"), up));
    EXPECT_TRUE(sameBytes(joined(chunks, "Tunnel Server Decoder"), down));
    EXPECT_GE(chunks.size(), 2 * kEachWay / GameProxy::BUFFER_SIZE - 1);
    for (const auto& chunk : chunks) {
        EXPECT_GE(chunk.bytes.size(), 1U);
        EXPECT_LE(chunk.bytes.size(), GameProxy::BUFFER_SIZE);
        EXPECT_EQ(chunk.thread, "Worker-Thread");
    }
    EXPECT_EQ(countOf(log(), "GameProxy Shutdown("), 1);
    EXPECT_EQ(countOf(log(), "GameProxy Shutdown(Server-Thread)"), 1);
}

// The relay with a listener of 同步元宝数量 on the server's side, its game client echoing.
class RelayEchoingIngots : public RelayTest {
protected:
    void SetUp() override {
        RelayTest::SetUp();
        proxy_.addServerPacketListener(listener_);
        ASSERT_TRUE(startEchoing(proxy_, server_, game_));
    }

    FakeGameServer server_;
    GameProxy proxy_;
    std::shared_ptr<IngotsListener> listener_ = std::make_shared<IngotsListener>();
    std::unique_ptr<platform::Process> game_;
};

TEST_F(RelayStreaming, InjectsAPacketWholeBetweenTwoRelayedChunks) {
    protocol::packet4client::外置扩展::激活扩展设置 settings;
    settings.通用配置 = 0x01020304;
    settings.职业配置 = 5;
    settings.额外数据 = "召唤列表";
    // Encoded once before, so the registry is loaded before the stream flows.
    const Bytes packet = packed(settings);
    ASSERT_NO_FATAL_FAILURE(startStream(7, 256 << 10));
    // The server stops reading, so the relay is in the middle of the stream when the packet comes.
    server_.pause();
    proxy_.sendToServer(settings);
    server_.resume();
    ASSERT_NO_FATAL_FAILURE(finishStream(packet.size()));

    const Bytes received = server_.received();
    EXPECT_EQ(received.size(), kStream + packet.size());
    std::size_t boundary = 0;
    std::optional<std::size_t> packetAt;
    for (const auto& chunk : proxy_.chunks()) {
        boundary += chunk.bytes.size();
        if (boundary >= kStream || received.size() != kStream + packet.size()) {
            break;
        }
        Bytes expected(up_.begin(), up_.begin() + static_cast<std::ptrdiff_t>(boundary));
        expected.insert(expected.end(), packet.begin(), packet.end());
        expected.insert(expected.end(), up_.begin() + static_cast<std::ptrdiff_t>(boundary),
                        up_.end());
        if (received == expected) {
            packetAt = boundary;
            break;
        }
    }
    EXPECT_TRUE(packetAt) << "the packet is not whole between two relayed chunks inside the stream";
}

TEST_F(RelayEchoingIngots,
       HandsServerPacketsToListenersOnWorkerThreadAndGoesOnAfterADecodeFailure) {
    // One chunk: a packet, an unknown packet number, and a packet the failure leaves undecoded.
    Bytes first = ingots(1);
    first.insert(first.end(), {0xFF, 0xFF, 0x00, 0x00});
    const Bytes dropped = ingots(99);
    first.insert(first.end(), dropped.begin(), dropped.end());
    server_.send(first);
    ASSERT_TRUE(server_.awaitReceived(first.size(), 10s))
        << "waited for the first chunk to come back from the client";
    ASSERT_TRUE(eventually([&] { return listener_->size() >= 1; }, 10s,
                           "the first packet at the listener"));
    const Bytes second = ingots(2);
    server_.send(second);
    ASSERT_TRUE(server_.awaitReceived(first.size() + second.size(), 10s))
        << "waited for the second chunk's echo";
    ASSERT_TRUE(eventually([&] { return listener_->size() >= 2; }, 10s,
                           "the second packet at the listener"));

    Bytes both = first;
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_TRUE(sameBytes(server_.received(), both));
    EXPECT_EQ(listener_->numbers, (std::vector<int>{1, 2}));
    EXPECT_EQ(listener_->threads, (std::vector<std::string>{"Worker-Thread", "Worker-Thread"}));
    EXPECT_FALSE(proxy_.isClosed());
    EXPECT_GE(countOf(log(), "未知编号:65535"), 1);
}

TEST_F(RelayStreaming, InjectsEveryPacketWholeAndInRequestOrderWhileTheClientStreams) {
    constexpr int kPackets = 40;
    std::vector<Bytes> packets;
    for (int i = 0; i < kPackets; ++i) {
        packets.push_back(packed(settingsNumbered(i)));
    }
    ASSERT_NO_FATAL_FAILURE(startStream(9, 64 << 10));
    // Packets come while chunks are written, while the server holds the writes back, and while
    // nothing is written.
    for (int i = 0; i < kPackets; ++i) {
        if (i % 8 == 0) {
            server_.pause();
        }
        proxy_.sendToServer(settingsNumbered(i));
        if (i % 8 == 3) {
            server_.resume();
        }
        std::this_thread::sleep_for(200us);
    }
    server_.resume();
    ASSERT_NO_FATAL_FAILURE(finishStream(kPackets * packets.front().size()));

    // The relayed chunks, in order, with the packets between them.
    const Bytes received = server_.received();
    ASSERT_EQ(received.size(), kStream + kPackets * packets.front().size());
    std::vector<Chunk> chunks = proxy_.chunks();
    std::erase_if(chunks, [](const Chunk& c) { return c.decoder != "Tunnel Client Decoder"; });
    EXPECT_TRUE(decodedOf(joined(chunks, "Tunnel Client Decoder"), up_));
    // A last chunk the close left undecoded still stands where it belongs.
    const std::size_t decoded = joined(chunks, "Tunnel Client Decoder").size();
    if (decoded < up_.size()) {
        chunks.push_back({"Tunnel Client Decoder", "",
                          Bytes(up_.begin() + static_cast<std::ptrdiff_t>(decoded), up_.end())});
    }
    std::size_t at = 0;
    std::size_t next = 0;
    const auto packetsHere = [&] {
        while (next < packets.size() && received.size() - at >= packets[next].size() &&
               std::equal(packets[next].begin(), packets[next].end(),
                          received.begin() + static_cast<std::ptrdiff_t>(at))) {
            at += packets[next++].size();
        }
    };
    for (const Chunk& chunk : chunks) {
        packetsHere();
        ASSERT_TRUE(received.size() - at >= chunk.bytes.size() &&
                    std::equal(chunk.bytes.begin(), chunk.bytes.end(),
                               received.begin() + static_cast<std::ptrdiff_t>(at)))
            << "the chunk at " << at << " is not whole where it belongs; " << next
            << " packets seen before it";
        at += chunk.bytes.size();
    }
    packetsHere();
    EXPECT_EQ(next, packets.size()) << "packets missing or out of order";
    EXPECT_EQ(at, received.size());
}

// A side without listeners has its chunks decoded when convenient; one with a listener at once.
TEST_F(RelayTest, DecodesTheClientsChunksWhileRelayingOnceTheClientSideHasAListener) {
    FakeGameServer server;
    RecordingProxy proxy;
    proxy.addClientPacketListener(std::make_shared<SettingsListener>());
    std::unique_ptr<platform::Process> client;
    ASSERT_TRUE(startEchoing(proxy, server, client));

    // The echoing client sends the packet back, so it travels the client's direction.
    const Bytes packet = packed(settingsNumbered(7));
    server.send(packet);
    ASSERT_TRUE(eventually(
        [&] { return joined(proxy.chunks(), "Tunnel Client Decoder").size() >= packet.size(); },
        10s, "the client's chunk at its decoder"));

    EXPECT_TRUE(sameBytes(joined(proxy.chunks(), "Tunnel Client Decoder"), packet));
    EXPECT_FALSE(proxy.isClosed());
}

TEST_F(RelayEchoingIngots, DecodesATransferToItsLastPacketWhileItStaysOpen) {
    // Six buffers' worth, so the transfer ends with a full chunk and nothing after it.
    constexpr int kPackets = 6 * GameProxy::BUFFER_SIZE / 6;
    Bytes transfer;
    for (int i = 0; i < kPackets; ++i) {
        const Bytes packet = ingots(i);
        transfer.insert(transfer.end(), packet.begin(), packet.end());
    }
    server_.send(transfer);
    ASSERT_TRUE(server_.awaitReceived(transfer.size(), 20s))
        << "waited for the transfer to come back from the client";
    ASSERT_TRUE(eventually([&] { return listener_->size() >= std::size_t(kPackets); }, 10s,
                           "every packet of the transfer at the listener"));

    EXPECT_EQ(listener_->numbers, numbersUpTo(kPackets));
    EXPECT_FALSE(proxy_.isClosed());
}

// How the game server's side of a closing test behaves.
enum class Peer { Serving, ClosingAtOnce, Refusing, Unresolvable, PortOutOfRange, NeverAccepting };

struct ClosingCase {
    const char* name;
    Peer peer;
    const char* ticket;
    const char* thread;
    // Printed besides the shutdown line; nothing else when null.
    const char* printed;
    std::chrono::seconds limit;
};

class RelayClosing : public RelayTest, public testing::WithParamInterface<ClosingCase> {};

TEST_P(RelayClosing, EndsClosedWithTheLineOfTheThreadThatStoppedIt) {
    const ClosingCase& c = GetParam();
    installGameClient();
    std::optional<FakeGameServer> server;
    std::optional<fixtures::StalledListener> stalled;
    std::string host = "127.0.0.1";
    int port = 0;
    switch (c.peer) {
        case Peer::Serving:
        case Peer::ClosingAtOnce:
            port = server.emplace().port();
            break;
        case Peer::Refusing:
            port = fixtures::refusedPort();
            break;
        case Peer::Unresolvable:
            host = "no-such-host.invalid";
            port = 7000;
            break;
        case Peer::PortOutOfRange:
            port = 70000;
            break;
        case Peer::NeverAccepting:
            port = stalled.emplace().port();
            break;
    }
    GameProxy proxy;
    const auto client = proxy.start(ServerInfo("一区", host, port, c.ticket));
    ASSERT_TRUE(client);
    if (c.peer == Peer::ClosingAtOnce) {
        ASSERT_TRUE(server->awaitConnection(20s))
            << "waited for the relay to connect to the server";
        server->close();
    }
    ASSERT_TRUE(eventually([&] { return proxy.isClosed(); }, c.limit, "the relay to close"));
    proxy.shutdown();
    ASSERT_TRUE(eventually([&] { return !client->isAlive(); }, 20s,
                           "the game client to see its connection end"));
    if (server) {
        EXPECT_TRUE(server->awaitEnd(10s))
            << "waited for the relay to close its connection to the server";
    }

    EXPECT_EQ(countOf(log(), "GameProxy Shutdown("), 1);
    EXPECT_EQ(countOf(log(), "GameProxy Shutdown(" + std::string(c.thread) + ")"), 1);
    if (c.printed != nullptr) {
        EXPECT_GE(countOf(log(), c.printed), 1);
    } else {
        EXPECT_EQ(countOf(log(), "\n"), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, RelayClosing,
    testing::Values(
        ClosingCase{"by_the_client", Peer::Serving, "quit", "Client-Thread", nullptr, 20s},
        ClosingCase{"by_the_server", Peer::ClosingAtOnce, "idle", "Server-Thread", nullptr, 20s},
        ClosingCase{"server_refuses", Peer::Refusing, "idle", "Client-Thread",
                    "connect to 127.0.0.1:", 20s},
        ClosingCase{"server_host_unknown", Peer::Unresolvable, "idle", "Client-Thread",
                    "resolve no-such-host.invalid", 20s},
        ClosingCase{"server_port_out_of_range", Peer::PortOutOfRange, "idle", "Client-Thread",
                    "game server port out of range: 70000", 20s},
        // The one slow test: the relay waits its full 10 s for the handshake.
        ClosingCase{"server_never_answers_in_10_s", Peer::NeverAccepting, "idle", "Client-Thread",
                    "connect to 127.0.0.1:", 30s}),
    [](const auto& info) { return std::string(info.param.name); });

// The watchdog stops the relay from its own thread, whatever the relay is doing then.
struct OutsideStopCase {
    const char* name;
    // The fake client's behaviour: "none" never connects, "idle" connects and waits.
    const char* ticket;
};

class RelayStoppedFromOutside : public RelayTest,
                                public testing::WithParamInterface<OutsideStopCase> {};

TEST_P(RelayStoppedFromOutside, ClosesEverythingAndPrintsOnlyItsShutdownLine) {
    installGameClient();
    fixtures::StalledListener stalled;
    std::optional<GameProxy> proxy(std::in_place);
    const auto client =
        proxy->start(ServerInfo("一区", "127.0.0.1", stalled.port(), GetParam().ticket));
    ASSERT_TRUE(client);
    const int port = relayPort();
    ASSERT_GT(port, 0);
    // Time for an idle client's connection to be accepted and the relay's connect to the
    // stalled server to begin; without it the row still checks the stop while listening.
    std::this_thread::sleep_for(300ms);

    NamedThreadFactory("Watchdog").newThread([&] { proxy->shutdown(); }).join();
    EXPECT_TRUE(proxy->isClosed());
    ASSERT_TRUE(eventually([&] { return !client->isAlive(); }, 20s, "the game client to end"));
    proxy.reset();

    asio::io_context io;
    tcp::socket late(io);
    std::error_code refused;
    late.connect({asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)}, refused);
    EXPECT_TRUE(refused) << "the relay's port still takes connections";
    // The aborted accept or connect is the stop's own doing, not a failure to print.
    EXPECT_EQ(log(), "GameProxy Shutdown(Watchdog)\n");
}

INSTANTIATE_TEST_SUITE_P(Stop, RelayStoppedFromOutside,
                         testing::Values(OutsideStopCase{"while_listening", "none"},
                                         OutsideStopCase{"while_connecting_to_the_server", "idle"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PortCase {
    const char* name;
    std::vector<std::uint16_t> busy;
    std::uint16_t expected;
    const char* argument;
};

class PortSearch : public RelayTest, public testing::WithParamInterface<PortCase> {};

TEST_P(PortSearch, ListensOnTheFirstPortFrom18071WithoutAListener) {
    const PortCase& c = GetParam();
    std::vector<std::unique_ptr<fixtures::CountingListener>> holders;
    std::uint16_t trying = c.expected;
    try {
        // Free for the relay: bound and let go again at once.
        fixtures::CountingListener{c.expected};
        for (const auto port : c.busy) {
            trying = port;
            holders.push_back(std::make_unique<fixtures::CountingListener>(port));
        }
    } catch (const std::system_error& taken) {
        GTEST_SKIP() << "another program holds port " << trying << ": " << taken.what();
    }
    installGameClient();
    FakeGameServer server;
    GameProxy proxy;
    const auto client = proxy.start(ServerInfo("风云 一区", "127.0.0.1", server.port(), "idle"));
    ASSERT_TRUE(client);
    fixtures::Recorded recorded;
    ASSERT_TRUE(awaitClientRecord(recorded));
    EXPECT_EQ(recorded.arguments, std::vector<std::string>{c.argument});
    EXPECT_EQ(recorded.pid, client->pid());
    EXPECT_TRUE(server.awaitConnection(20s))
        << "waited for the client's connection to reach the server";
    for (const auto& holder : holders) {
        EXPECT_TRUE(holder->awaitClosed(1, 10s)) << "waited for the probe to close its connection";
        EXPECT_EQ(holder->opened(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Ports, PortSearch,
                         testing::Values(PortCase{"first_port_free",
                                                  {},
                                                  18071,
                                                  "-wegame=1,1,127.0.0.1,18071,1,1,127.0.0.1,18071,"
                                                  "风云 一区 /ip:1,1,127.0.0.1 /port:18071 "
                                                  "/ticket:idle /AreaName:风云 一区"},
                                         PortCase{"two_ports_busy",
                                                  {18071, 18072},
                                                  18073,
                                                  "-wegame=1,1,127.0.0.1,18073,1,1,127.0.0.1,18073,"
                                                  "风云 一区 /ip:1,1,127.0.0.1 /port:18073 "
                                                  "/ticket:idle /AreaName:风云 一区"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RelayTest, NeverRelaysASecondConnection) {
    installGameClient();
    FakeGameServer server;
    GameProxy proxy;
    const auto client = proxy.start(ServerInfo("一区", "127.0.0.1", server.port(), "echo"));
    ASSERT_TRUE(client);
    ASSERT_TRUE(server.awaitConnection(20s)) << "waited for the relay to connect to the server";
    const int port = relayPort();
    ASSERT_GT(port, 0);

    asio::io_context io;
    tcp::socket intruder(io);
    intruder.connect({asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)});
    asio::write(intruder, asio::buffer(std::string("intruder")));
    const Bytes marker = {1, 2, 3, 4};
    server.send(marker);
    ASSERT_TRUE(server.awaitReceived(marker.size(), 10s)) << "waited for the client's echo";
    proxy.shutdown();

    intruder.non_blocking(true);
    std::array<std::uint8_t, 16> buffer{};
    std::error_code end;
    std::size_t count = 0;
    ASSERT_TRUE(eventually(
        [&] {
            count = intruder.read_some(asio::buffer(buffer), end);
            return end != asio::error::would_block;
        },
        10s, "the second connection to end"));
    EXPECT_EQ(count, 0U);
    EXPECT_TRUE(server.awaitEnd(10s)) << "waited for the relay's connection to the server to end";
    EXPECT_TRUE(sameBytes(server.received(), marker));
}

struct LaunchCase {
    const char* name;
    bool folderAtThePath;
};

class FailedLaunch : public RelayTest, public testing::WithParamInterface<LaunchCase> {};

TEST_P(FailedLaunch, GivesNoneAndLeavesTheListenerWaitingForItsAccept) {
    if (GetParam().folderAtThePath) {
        std::filesystem::create_directories(GameProxy::GAME_CLIENT);
    }
    FakeGameServer server;
    GameProxy proxy;
    EXPECT_EQ(proxy.start(ServerInfo("一区", "127.0.0.1", server.port(), "idle")), nullptr);

    // The first port from 18071 that takes a connection is the relay's.
    asio::io_context io;
    tcp::socket late(io);
    std::error_code refused = asio::error::connection_refused;
    for (unsigned short port = GameProxy::FIRST_PORT; refused && port < GameProxy::FIRST_PORT + 100;
         ++port) {
        late.close();
        late.connect({asio::ip::address_v4::loopback(), port}, refused);
    }
    ASSERT_FALSE(refused) << "nothing listens from 18071";
    EXPECT_TRUE(server.awaitConnection(20s))
        << "waited for a late client's connection to reach the server";

    if (GetParam().folderAtThePath) {
        EXPECT_GE(countOf(log(), "MMOGame-Win64-Shipping.exe"), 1);
    } else {
        EXPECT_EQ(log(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Launch, FailedLaunch,
                         testing::Values(LaunchCase{"nothing_at_the_path", false},
                                         LaunchCase{"folder_at_the_path", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ArgumentCase {
    const char* name;
    const char* area;
};

class ClientArgument : public RelayTest, public testing::WithParamInterface<ArgumentCase> {};

TEST_P(ClientArgument, ReachesTheClientAsOneArgumentUnchanged) {
    installGameClient();
    FakeGameServer server;
    GameProxy proxy;
    const auto client =
        proxy.start(ServerInfo(GetParam().area, "127.0.0.1", server.port(), "none"));
    ASSERT_TRUE(client);
    fixtures::Recorded recorded;
    ASSERT_TRUE(awaitClientRecord(recorded));
    ASSERT_EQ(recorded.arguments.size(), 1U);
    const std::string& argument = recorded.arguments.front();
    const int port = std::stoi(argument.substr(argument.find("/port:") + 6));
    EXPECT_EQ(argument, gameArgument(GetParam().area, port, "none"));
    EXPECT_EQ(recorded.pid, client->pid());
    EXPECT_TRUE(eventually([&] { return !client->isAlive(); }, 20s, "the game client to end"));
}

INSTANTIATE_TEST_SUITE_P(Areas, ClientArgument,
                         testing::Values(ArgumentCase{"spaces", "风云 一区 新"},
                                         ArgumentCase{"trailing_backslash", R"(一区\\)"},
                                         ArgumentCase{"inner_quote", R"(一"区 /ticket:x)"},
                                         ArgumentCase{"backslash_before_quote", R"(a\"b)"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RelayTest, SendToServerRefusesBeforeTheServerConnectionAndDropsAfterShutdown) {
    GameProxy proxy;
    const protocol::packet4client::外置扩展::激活扩展设置 settings;
    EXPECT_THROW(proxy.sendToServer(settings), std::runtime_error);

    // Stopped from a thread of the caller's own: the line names that thread.
    NamedThreadFactory("Watchdog").newThread([&] { proxy.shutdown(); }).join();
    EXPECT_TRUE(proxy.isClosed());
    proxy.shutdown();
    EXPECT_NO_THROW(proxy.sendToServer(settings));
    EXPECT_EQ(log(), "GameProxy Shutdown(Watchdog)\n");
}

}  // namespace
}  // namespace com::kelto::starter
