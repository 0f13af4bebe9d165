#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include "platform/Process.h"
#include "starter/relay/GameContext.h"
#include "starter/relay/PacketDecoder.h"
#include "starter/relay/ServerInfo.h"
#include "starter/relay/SingleThreadExecutor.h"

namespace com::kelto::starter {

// The local TCP relay between the game client and the game server: one client connection,
// relayed byte for byte both ways, every forwarded chunk handed to its direction's decoder.
// Threads: "Client-Thread" runs the completions of the listener and the game-client connection,
// "Server-Thread" those of the game-server connection, "Worker-Thread" the decoding and so every
// packet listener. The thread that read a chunk starts its write on the other connection at
// once, so the bytes leave without waiting for the other thread to wake; the write's completion
// still comes on the destination's thread, which starts the next read on the source. No thread
// is held on a processor: the relay runs beside a game that keeps processors busy, and only the
// scheduler knows which are free.
class GameProxy : public GameContext {
public:
    static constexpr int FIRST_PORT = 18071;
    static constexpr std::size_t BUFFER_SIZE = 8192;
    static constexpr const char* GAME_CLIENT = "Binaries/Win64/MMOGame-Win64-Shipping.exe";

    // Makes the two decoders and the four read and write completions; no thread, no socket.
    GameProxy();
    // Closes as shutdown() does, without its line, and waits for the relay's threads.
    ~GameProxy() override;
    GameProxy(const GameProxy&) = delete;
    GameProxy& operator=(const GameProxy&) = delete;

    // On the UI thread, once, after the listeners are registered: listens on 127.0.0.1 on the
    // first free port from 18071, requests its one accept and starts the game client pointed
    // at that port. The client's process, or null when the relay could not open (nothing
    // printed) or the client could not be started (the listener then stays open).
    std::unique_ptr<platform::Process> start(ServerInfo info);
    // The one argument string the game client is started with, pointed at the relay's port.
    static std::string gameArgument(const std::string& area, const std::string& ticket, int port);

    // Whether shutdown() has done its steps; true for good from then on.
    bool isClosed() const { return closed_; }

    // Closes the relay: prints "GameProxy Shutdown(<calling thread>)", stops the three
    // threads in the orderly way and closes both connections. Any thread, any number of
    // times; only the first call does anything.
    void shutdown();

    // Encodes `packet` on the calling thread and queues it for the game-server connection,
    // where it goes out whole between two relayed chunks. Throws std::runtime_error (after
    // encoding, nothing sent) before that connection exists; drops the packet after shutdown.
    void sendToServer(const protocol::GamePacket& packet) override;
    void addClientPacketListener(std::shared_ptr<PacketListener> listener) override;
    void addServerPacketListener(std::shared_ptr<PacketListener> listener) override;

protected:
    // One decode task, on Worker-Thread: `decoder` consumes the forwarded `chunk`.
    virtual void decode(PacketDecoder& decoder, std::span<std::uint8_t> chunk);

    // Closes as the destructor does and waits for the threads; a subclass overriding decode()
    // calls it in its own destructor, so no task reaches it half destroyed.
    void awaitTermination();

private:
    using tcp = asio::ip::tcp;

    // The completions. Each holds the relay it serves; completed() takes the result (a read's
    // 0 is end of stream), failed() the error. Completions that come after shutdown began are
    // aborted operations and do nothing.
    template <typename Self>
    struct Completion {
        GameProxy* proxy;
        void operator()(const std::error_code& error, std::size_t bytes) const;
    };
    struct ClientConnectedHandler {
        GameProxy* proxy;
        void operator()(const std::error_code& error, tcp::socket connection) const;
        void completed(tcp::socket connection) const;
        void failed(const std::error_code& error) const;
    };
    struct ServerReadCompletion : Completion<ServerReadCompletion> {
        void completed(std::size_t bytes) const;
        void failed(const std::error_code& error) const;
    };
    struct ServerWriteCompletion : Completion<ServerWriteCompletion> {
        void completed(std::size_t bytes) const;
        void failed(const std::error_code& error) const;
    };
    struct ClientReadCompletion : Completion<ClientReadCompletion> {
        void completed(std::size_t bytes) const;
        void failed(const std::error_code& error) const;
    };
    struct ClientWriteCompletion : Completion<ClientWriteCompletion> {
        void completed(std::size_t bytes) const;
        void failed(const std::error_code& error) const;
    };

    // One write queued for or on the game-server connection: a relayed chunk of `relayed`
    // bytes at the start of clientBuffer_, or an injected packet.
    struct ServerWrite {
        std::vector<std::uint8_t> injected;
        std::size_t relayed = 0;
    };
    // serverWriteState_: a relayed chunk's write started straight from Client-Thread and not
    // yet completed, plus one INJECTED for each packet sendToServer has accepted and whose
    // write has not completed.
    static constexpr unsigned DIRECT = 1;
    static constexpr unsigned INJECTED = 2;

    // The first port from 18071 on which a connection to 127.0.0.1 fails; 65536 past the end.
    static int getAvailableSocket();
    // Client-Thread: resolves the game server and has Server-Thread connect to it.
    void onTunnelStarted();
    // Server-Thread: the connection with its 10 s limit.
    void connectToServer(const tcp::resolver::results_type& addresses);
    void connectToNext(const tcp::resolver::results_type& addresses,
                       tcp::resolver::results_type::const_iterator next);
    void onServerConnected(std::error_code error, const tcp::resolver::results_type& addresses,
                           tcp::resolver::results_type::const_iterator tried);
    // Printed and followed by shutdown() on Client-Thread, where connecting belongs.
    void failConnecting(const std::system_error& error);
    // Server-Thread: starts the reads of both directions.
    void onTunnelCompleted();
    // A read into `buffer`, or a write of `count` bytes, on `connection`, started by either
    // I/O thread; `completion` comes on `owner`, the connection's own thread. `waiting`: the
    // source is likely to have its next chunk waiting.
    template <typename Handler>
    void startRead(SingleThreadExecutor& owner, tcp::socket& connection,
                   std::span<std::uint8_t> buffer, bool waiting, const Handler& completion);
    template <typename Handler>
    void startWrite(SingleThreadExecutor& owner, tcp::socket& connection, const std::uint8_t* bytes,
                    std::size_t count, const Handler& completion);
    void readFromClient(bool waiting);
    void readFromServer(bool waiting);
    // Client-Thread: the chunk just read goes to the game server, at once when nothing is
    // written or waits to be written there, else behind what waits.
    void relayToServer(std::size_t bytes);
    // Server-Thread: the chunk just read goes to the game client at once.
    void writeToClient(std::size_t bytes);
    // Server-Thread: queues a write; it starts when nothing is being written.
    void writeToServer(ServerWrite write);
    void startServerWrite();
    // Server-Thread: the write in progress has ended; whether it was a relayed chunk.
    bool endServerWrite();
    // Whether a chunk of `bytes` is part of a transfer, whose next chunk follows at once.
    static bool inTransfer(std::size_t bytes);
    // On `thread`, after a step of a chunk of `bytes`: keeps the thread awake for what follows
    // in a transfer.
    static void expectMore(SingleThreadExecutor& thread, std::size_t bytes);
    // The hand-offs of the chunk just forwarded to its decoder.
    void onClientSending(std::size_t bytes);
    void onServerReading(std::size_t bytes);
    // Queues the decode task of a forwarded chunk, on `from`, the thread that forwarded it;
    // `listened`: the decoder has listeners.
    void submitDecode(PacketDecoder& decoder, bool listened, SingleThreadExecutor& from,
                      const std::uint8_t* bytes, std::size_t count);
    std::unique_ptr<platform::Process> startupGameProcess(int port);
    // Steps of shutdown() after its line.
    void stop();
    // The last step of stop(), on whichever I/O thread is the second to reach it.
    void closeConnections();
    // A failure of the relay's own I/O: printed, then shutdown().
    void fail(const std::error_code& error, const char* what);

    std::atomic<bool> closed_{false};
    // Set as shutdown begins: what completes afterwards is an aborted operation.
    std::atomic<bool> stopping_{false};
    std::atomic<bool> serverConnected_{false};
    // Whether a listener was added to the decoder of each side.
    std::atomic<bool> clientListened_{false};
    std::atomic<bool> serverListened_{false};
    std::optional<ServerInfo> info_;
    // Declared before the sockets, so the sockets go first when the relay is dropped.
    std::unique_ptr<SingleThreadExecutor> clientThread_;
    std::unique_ptr<SingleThreadExecutor> serverThread_;
    std::unique_ptr<SingleThreadExecutor> workerThread_;
    std::optional<tcp::acceptor> listener_;
    std::optional<tcp::socket> clientChannel_;
    std::array<std::uint8_t, BUFFER_SIZE> clientBuffer_{};
    std::optional<tcp::socket> serverChannel_;
    std::array<std::uint8_t, BUFFER_SIZE> serverBuffer_{};
    std::optional<asio::steady_timer> connectTimer_;
    bool connectTimedOut_ = false;
    // Server-Thread only: the queued writes, the head in progress while serverWriting_.
    std::deque<ServerWrite> serverWrites_;
    bool serverWriting_ = false;
    std::atomic<unsigned> serverWriteState_{0};
    // The I/O threads that have run their task of stop(); the second closes the connections.
    std::atomic<int> quietThreads_{0};
    PacketDecoder clientDecoder_;
    PacketDecoder serverDecoder_;
    ServerReadCompletion serverReadCompletion_;
    ServerWriteCompletion serverWriteCompletion_;
    ClientReadCompletion clientReadCompletion_;
    ClientWriteCompletion clientWriteCompletion_;
};

}  // namespace com::kelto::starter
