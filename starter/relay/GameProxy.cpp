#include "starter/relay/GameProxy.h"

#include <chrono>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string>

#include <asio/write.hpp>

#include "platform/Socket.h"
#include "platform/ThreadName.h"
#include "starter/codec/ByteBufferStreamFactory.h"
#include "starter/codec/LogHelper.h"

namespace com::kelto::starter {
namespace {

using asio::ip::tcp;

constexpr auto CONNECT_LIMIT = std::chrono::seconds(10);
constexpr int BUFFER_OPTION = static_cast<int>(GameProxy::BUFFER_SIZE);

// The kernel holds no more than one chunk each way. A connection's receive window is fixed at
// its handshake: a buffer made smaller after it makes the kernel drop what the peer was allowed
// to send, and the relay crawls on retransmissions. So the sizes are set before the handshake
// too (on the listener, on the unconnected server socket).
template <typename Socket>
void setBufferSizes(Socket& socket) {
    socket.set_option(asio::socket_base::send_buffer_size(BUFFER_OPTION));
    socket.set_option(asio::socket_base::receive_buffer_size(BUFFER_OPTION));
}

// Small game packets must go out at once. Non-blocking from here on, before the relaying
// begins: both I/O threads start operations on a connection (the thread that read a chunk
// starts its write, the one that completed the write the next read), trying some at once,
// which must return rather than wait; and with this the socket's state never changes again, so
// those starts only read it. Asynchronous operations behave the same in either mode.
void setOptions(tcp::socket& socket) {
    setBufferSizes(socket);
    socket.set_option(tcp::no_delay(true));
    socket.non_blocking(true);
}

template <typename Closable>
void closeQuietly(std::optional<Closable>& object) {
    if (object) {
        std::error_code ignored;
        object->close(ignored);
    }
}

}  // namespace

GameProxy::GameProxy()
    : clientDecoder_("Tunnel Client Decoder", true),
      serverDecoder_("Tunnel Server Decoder", false),
      serverReadCompletion_{{this}},
      serverWriteCompletion_{{this}},
      clientReadCompletion_{{this}},
      clientWriteCompletion_{{this}} {}

GameProxy::~GameProxy() {
    awaitTermination();
}

void GameProxy::awaitTermination() {
    if (!stopping_.exchange(true)) {
        stop();
    }
    for (auto* executor : {clientThread_.get(), serverThread_.get(), workerThread_.get()}) {
        if (executor != nullptr) {
            executor->awaitTermination();
        }
    }
}

void GameProxy::addClientPacketListener(std::shared_ptr<PacketListener> listener) {
    clientDecoder_.addPacketListener(std::move(listener));
    clientListened_ = true;
}

void GameProxy::addServerPacketListener(std::shared_ptr<PacketListener> listener) {
    serverDecoder_.addPacketListener(std::move(listener));
    serverListened_ = true;
}

std::unique_ptr<platform::Process> GameProxy::start(ServerInfo info) {
    try {
        info_ = std::move(info);
        clientThread_ = std::make_unique<SingleThreadExecutor>(NamedThreadFactory("Client-Thread"));
        serverThread_ = std::make_unique<SingleThreadExecutor>(NamedThreadFactory("Server-Thread"));
        workerThread_ = std::make_unique<SingleThreadExecutor>(NamedThreadFactory("Worker-Thread"));
        // A peer gone while the relay writes to it is an error of that write, not the end of
        // the launcher.
        platform::ignoreBrokenPipes();
        listener_.emplace(clientThread_->context());
        const int port = getAvailableSocket();
        // Past the last port: a 16-bit port would wrap to 0 and bind any free port instead.
        if (port > 65535) {
            throw std::out_of_range("no free port from " + std::to_string(FIRST_PORT));
        }
        const tcp::endpoint local(asio::ip::address_v4::loopback(),
                                  static_cast<unsigned short>(port));
        // Opened and bound step by step: an acceptor made from an endpoint would share its
        // port with any other socket that asks.
        listener_->open(local.protocol());
        platform::prepareListener(static_cast<platform::NativeSocket>(listener_->native_handle()));
        // The accepted connection takes its buffer sizes from here, in time for its handshake.
        setBufferSizes(*listener_);
        listener_->bind(local);
        listener_->listen(50);
        // The only accept: the relay serves one game-client connection.
        listener_->async_accept(ClientConnectedHandler{this});
        return startupGameProcess(port);
    } catch (const std::exception&) {
        return nullptr;
    }
}

int GameProxy::getAvailableSocket() {
    asio::io_context probes;
    int port = FIRST_PORT;
    for (; port <= 65535; ++port) {
        tcp::socket probe(probes);
        std::error_code refused;
        probe.connect({asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)},
                      refused);
        if (refused) {
            break;
        }
    }
    return port;
}

std::string GameProxy::gameArgument(const std::string& area, const std::string& ticket,
                                    int port) {
    const std::string relay = "127.0.0.1";
    const std::string at = std::to_string(port);
    return "-wegame=1,1," + relay + "," + at + ",1,1," + relay + "," + at + "," + area +
           " /ip:1,1," + relay + " /port:" + at + " /ticket:" + ticket + " /AreaName:" + area;
}

std::unique_ptr<platform::Process> GameProxy::startupGameProcess(int port) {
    const std::string argument = gameArgument(info_->getAreaName(), info_->getTicket(), port);
    std::error_code unreadable;
    if (!std::filesystem::exists(GAME_CLIENT, unreadable)) {
        return nullptr;
    }
    try {
        return platform::Process::start({GAME_CLIENT, argument});
    } catch (const std::exception& error) {
        LogHelper::println(error);
        return nullptr;
    }
}

void GameProxy::ClientConnectedHandler::operator()(const std::error_code& error,
                                                   tcp::socket connection) const {
    if (proxy->stopping_) {
        return;
    }
    if (error) {
        failed(error);
    } else {
        completed(std::move(connection));
    }
}

void GameProxy::ClientConnectedHandler::completed(tcp::socket connection) const {
    if (!connection.is_open()) {
        return;
    }
    try {
        setOptions(connection);
        proxy->clientChannel_.emplace(std::move(connection));
        proxy->onTunnelStarted();
    } catch (const std::exception& error) {
        LogHelper::println(error);
        proxy->shutdown();
    }
}

void GameProxy::ClientConnectedHandler::failed(const std::error_code& error) const {
    proxy->fail(error, "accept");
}

void GameProxy::onTunnelStarted() {
    const int port = info_->getPort();
    if (port < 0 || port > 65535) {
        throw std::out_of_range("game server port out of range: " + std::to_string(port));
    }
    // Resolved here, on Client-Thread, which has nothing else to do until the server answers.
    tcp::resolver resolver(clientThread_->context());
    tcp::resolver::results_type addresses;
    try {
        addresses =
            resolver.resolve(info_->getIp(), std::to_string(port), tcp::resolver::numeric_service);
    } catch (const std::system_error& unknown) {
        throw std::system_error(unknown.code(), "resolve " + info_->getIp());
    }
    serverThread_->execute(
        [this, addresses = std::move(addresses)] { connectToServer(addresses); });
}

void GameProxy::connectToServer(const tcp::resolver::results_type& addresses) {
    if (stopping_) {
        return;
    }
    serverChannel_.emplace(serverThread_->context());
    connectTimer_.emplace(serverThread_->context(), CONNECT_LIMIT);
    connectTimer_->async_wait([this](const std::error_code& cancelled) {
        // A connection made just before the limit keeps going.
        if (!cancelled && !stopping_ && !serverConnected_) {
            connectTimedOut_ = true;
            closeQuietly(serverChannel_);
        }
    });
    connectToNext(addresses, addresses.begin());
}

// Each address of the host in turn, all within the one limit.
void GameProxy::connectToNext(const tcp::resolver::results_type& addresses,
                              tcp::resolver::results_type::const_iterator next) {
    const tcp::endpoint address = next->endpoint();
    std::error_code error;
    closeQuietly(serverChannel_);
    serverChannel_->open(address.protocol(), error);
    if (!error) {
        try {
            setBufferSizes(*serverChannel_);
        } catch (const std::system_error& failure) {
            error = failure.code();
        }
    }
    if (error) {
        onServerConnected(error, addresses, next);
        return;
    }
    serverChannel_->async_connect(address, [this, addresses, next](const std::error_code& failure) {
        onServerConnected(failure, addresses, next);
    });
}

void GameProxy::onServerConnected(std::error_code error,
                                  const tcp::resolver::results_type& addresses,
                                  tcp::resolver::results_type::const_iterator tried) {
    if (stopping_) {
        return;
    }
    if (error && !connectTimedOut_ && std::next(tried) != addresses.end()) {
        connectToNext(addresses, std::next(tried));
        return;
    }
    connectTimer_->cancel();
    if (connectTimedOut_) {
        error = asio::error::timed_out;
    }
    const std::string server = info_->getIp() + ":" + std::to_string(info_->getPort());
    if (error) {
        failConnecting(std::system_error(error, "connect to " + server));
        return;
    }
    try {
        setOptions(*serverChannel_);
    } catch (const std::system_error& failure) {
        failConnecting(failure);
        return;
    }
    serverConnected_ = true;
    onTunnelCompleted();
}

void GameProxy::failConnecting(const std::system_error& error) {
    clientThread_->execute([this, error] {
        LogHelper::println(error);
        shutdown();
    });
}

void GameProxy::onTunnelCompleted() {
    // Bytes the game client sent meanwhile waited unread on its connection; they go first.
    readFromClient(false);
    readFromServer(false);
}

// Either I/O thread starts operations on either connection, and their completions come on the
// connection's own thread, `owner`. An operation that completes at once has asio post its
// completion to the owner, and on Linux such a post wakes the owner while holding a lock that
// the owner then has to wait for (platform::Doorbell). So a write, which nearly always completes
// at once, is made here, and its outcome goes to the owner as a task; so is a read during a
// transfer (`waiting`), whose next chunk is there already. What cannot complete at once waits in
// the owner's reactor, which delivers its completion.
template <typename Handler>
void GameProxy::startRead(SingleThreadExecutor& owner, tcp::socket& connection,
                          std::span<std::uint8_t> buffer, bool waiting, const Handler& completion) {
    if (stopping_) {
        return;
    }
    const auto into = asio::buffer(buffer.data(), buffer.size());
    if (waiting && !owner.context().get_executor().running_in_this_thread()) {
        std::error_code error;
        const std::size_t bytes = connection.read_some(into, error);
        if (error != asio::error::would_block) {
            owner.execute([&completion, error, bytes] { completion(error, bytes); });
            return;
        }
    }
    connection.async_read_some(into, completion);
}

// async_write's completion too comes only once every byte is out.
template <typename Handler>
void GameProxy::startWrite(SingleThreadExecutor& owner, tcp::socket& connection,
                           const std::uint8_t* bytes, std::size_t count,
                           const Handler& completion) {
    std::error_code error;
    std::size_t written = connection.write_some(asio::buffer(bytes, count), error);
    if (error == asio::error::would_block) {
        error = {};
        written = 0;
    }
    owner.execute([this, &connection, bytes, count, written, error, &completion] {
        if (error || written == count || stopping_) {
            completion(error, written);
            return;
        }
        asio::async_write(connection, asio::buffer(bytes + written, count - written),
                          [&completion, written](const std::error_code& failure, std::size_t rest) {
                              completion(failure, written + rest);
                          });
    });
}

void GameProxy::readFromClient(bool waiting) {
    startRead(*clientThread_, *clientChannel_, clientBuffer_, waiting, clientReadCompletion_);
}

void GameProxy::readFromServer(bool waiting) {
    startRead(*serverThread_, *serverChannel_, serverBuffer_, waiting, serverReadCompletion_);
}

template <typename Self>
void GameProxy::Completion<Self>::operator()(const std::error_code& error,
                                             std::size_t bytes) const {
    if (proxy->stopping_) {
        return;
    }
    const auto& self = static_cast<const Self&>(*this);
    if (!error) {
        self.completed(bytes);
    } else if (error == asio::error::eof) {
        self.completed(0);
    } else {
        self.failed(error);
    }
}

void GameProxy::ClientReadCompletion::completed(std::size_t bytes) const {
    if (bytes == 0) {
        proxy->shutdown();
        return;
    }
    proxy->relayToServer(bytes);
    expectMore(*proxy->clientThread_, bytes);
}

void GameProxy::ClientReadCompletion::failed(const std::error_code& error) const {
    proxy->fail(error, "read from the game client");
}

void GameProxy::relayToServer(std::size_t bytes) {
    unsigned idle = 0;
    if (serverWriteState_.compare_exchange_strong(idle, DIRECT)) {
        // Nothing is being written to the game server and no packet waits: the chunk leaves
        // now. Its completion comes on Server-Thread, as every write's there does.
        startWrite(*serverThread_, *serverChannel_, clientBuffer_.data(), bytes,
                   serverWriteCompletion_);
    } else {
        serverThread_->execute([this, bytes] { writeToServer(ServerWrite{{}, bytes}); });
    }
}

void GameProxy::writeToServer(ServerWrite write) {
    if (stopping_) {
        return;
    }
    serverWrites_.push_back(std::move(write));
    // A chunk written straight from Client-Thread is not in the queue; what is queued waits for
    // its completion as well.
    if (!serverWriting_ && (serverWriteState_ & DIRECT) == 0) {
        startServerWrite();
    }
}

void GameProxy::startServerWrite() {
    serverWriting_ = true;
    const ServerWrite& head = serverWrites_.front();
    // async_write goes on after a partial write until every byte is out.
    if (head.relayed > 0) {
        asio::async_write(*serverChannel_, asio::buffer(clientBuffer_.data(), head.relayed),
                          serverWriteCompletion_);
    } else {
        asio::async_write(*serverChannel_, asio::buffer(head.injected), serverWriteCompletion_);
    }
}

bool GameProxy::endServerWrite() {
    if (!serverWriting_) {
        serverWriteState_ -= DIRECT;
        return true;
    }
    serverWriting_ = false;
    const bool relayed = serverWrites_.front().relayed > 0;
    serverWrites_.pop_front();
    if (!relayed) {
        serverWriteState_ -= INJECTED;
    }
    return relayed;
}

// async_write completes only once every byte of the chunk or packet is out.
void GameProxy::ServerWriteCompletion::completed(std::size_t bytes) const {
    auto* relay = proxy;
    const bool relayed = relay->endServerWrite();
    if (relayed) {
        relay->onClientSending(bytes);
    }
    if (!relay->serverWrites_.empty()) {
        relay->startServerWrite();
    }
    if (relayed) {
        relay->readFromClient(inTransfer(bytes));
        expectMore(*relay->serverThread_, bytes);
    }
}

void GameProxy::ServerWriteCompletion::failed(const std::error_code& error) const {
    auto* relay = proxy;
    if (relay->endServerWrite()) {
        relay->fail(error, "write to the game server");
        return;
    }
    // An injected packet's failure is nobody's to hear: the relay goes on, and a broken
    // connection shows in its next relayed read or write.
    if (!relay->serverWrites_.empty()) {
        relay->startServerWrite();
    }
}

void GameProxy::ServerReadCompletion::completed(std::size_t bytes) const {
    if (bytes == 0) {
        proxy->shutdown();
        return;
    }
    // Only this direction writes to the game client, and its last write has completed: the
    // chunk leaves now. Its completion comes on Client-Thread.
    proxy->writeToClient(bytes);
    expectMore(*proxy->serverThread_, bytes);
}

void GameProxy::ServerReadCompletion::failed(const std::error_code& error) const {
    proxy->fail(error, "read from the game server");
}

void GameProxy::writeToClient(std::size_t bytes) {
    startWrite(*clientThread_, *clientChannel_, serverBuffer_.data(), bytes,
               clientWriteCompletion_);
}

void GameProxy::ClientWriteCompletion::completed(std::size_t bytes) const {
    proxy->onServerReading(bytes);
    proxy->readFromServer(inTransfer(bytes));
    expectMore(*proxy->clientThread_, bytes);
}

void GameProxy::ClientWriteCompletion::failed(const std::error_code& error) const {
    proxy->fail(error, "write to the game client");
}

// Half a buffer or more says the source had more waiting than a game's packets fill: a
// transfer is on, and the chunk's next step, on the other I/O thread, and the step after it,
// back here, follow within microseconds. Short of that the source has paused, and the thread
// may sleep.
bool GameProxy::inTransfer(std::size_t bytes) {
    return bytes >= BUFFER_SIZE / 2;
}

void GameProxy::expectMore(SingleThreadExecutor& thread, std::size_t bytes) {
    if (inTransfer(bytes)) {
        thread.stayAwake();
    }
}

void GameProxy::onClientSending(std::size_t bytes) {
    submitDecode(clientDecoder_, clientListened_, *serverThread_, clientBuffer_.data(), bytes);
}

void GameProxy::onServerReading(std::size_t bytes) {
    submitDecode(serverDecoder_, serverListened_, *clientThread_, serverBuffer_.data(), bytes);
}

void GameProxy::submitDecode(PacketDecoder& decoder, bool listened, SingleThreadExecutor& from,
                             const std::uint8_t* bytes, std::size_t count) {
    // The chunk's own copy, taken before the buffer is read into again.
    auto task = [this, &decoder,
                 chunk = std::vector<std::uint8_t>(bytes, bytes + count)]() mutable {
        try {
            decode(decoder, chunk);
        } catch (const std::exception& error) {
            LogHelper::println(error);
        }
    };
    if (!listened) {
        // The decoder only steps over its chunk, and nobody waits for that.
        workerThread_->executeLater(std::move(task));
    } else if (inTransfer(count)) {
        // Decoded a batch at a time while the transfer lasts, the last batch when it ends.
        workerThread_->executeLater(std::move(task));
        from.stayAwake([this] { workerThread_->wake(); });
    } else {
        // The listeners hear of its packets within milliseconds, which nobody notices; a steady
        // flow of chunks then wakes Worker-Thread once a nap rather than once a chunk.
        workerThread_->executeSoon(std::move(task));
    }
}

void GameProxy::decode(PacketDecoder& decoder, std::span<std::uint8_t> chunk) {
    decoder.process(chunk);
}

void GameProxy::sendToServer(const protocol::GamePacket& packet) {
    std::vector<std::uint8_t> bytes = packet.pack(ByteBufferStreamFactory::INSTANCE.get());
    if (stopping_) {
        return;
    }
    if (!serverConnected_) {
        throw std::runtime_error("no connection to the game server yet");
    }
    // Counted before it is queued: a chunk the game client sends after this call sees it and
    // goes out after the packet.
    serverWriteState_ += INJECTED;
    const bool queued = serverThread_->execute([this, bytes = std::move(bytes)]() mutable {
        writeToServer(ServerWrite{std::move(bytes), 0});
    });
    if (!queued) {
        serverWriteState_ -= INJECTED;
    }
}

void GameProxy::fail(const std::error_code& error, const char* what) {
    LogHelper::println(std::system_error(error, what));
    shutdown();
}

void GameProxy::shutdown() {
    if (stopping_.exchange(true)) {
        return;
    }
    LogHelper::println("GameProxy Shutdown(" + platform::currentThreadName() + ")");
    stop();
}

void GameProxy::stop() {
    // Either I/O thread starts operations on both connections, so they close only once each of
    // the two has run a task queued here: every completion there after it sees stopping_ and
    // leaves the sockets alone. The second of the two closes them. Tasks queued before still
    // run, and the operations the closing aborts complete without effect.
    const auto quiet = [this] {
        if (quietThreads_.fetch_add(1) == 1) {
            closeConnections();
        }
    };
    if (!clientThread_ || !serverThread_) {
        // start() failed before both existed: no second thread to wait for.
        quietThreads_ = 1;
    }
    if (clientThread_) {
        clientThread_->execute(quiet);
        clientThread_->shutdown();
    }
    if (serverThread_) {
        serverThread_->execute(quiet);
        serverThread_->shutdown();
    }
    if (workerThread_) {
        workerThread_->shutdown();
    }
    closed_ = true;
}

void GameProxy::closeConnections() {
    if (connectTimer_) {
        connectTimer_->cancel();
    }
    closeQuietly(serverChannel_);
    closeQuietly(clientChannel_);
    closeQuietly(listener_);
}

}  // namespace com::kelto::starter
