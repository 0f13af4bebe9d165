// The relay side by side with a direct loopback connection and with socat, in one run.
//
// Every figure is measured on the three paths in turn, on a fresh connection each, with the
// order of the paths rotated from one repetition to the next. The relay is GameProxy started as
// the launcher starts it: the assistant's listeners registered, the game client launched and
// pointed at the relay's port. socat runs with -b8192, nodelay and 8 KiB socket buffers on both
// sides, as the relay has them. The game server's side sends a recorded server stream, the
// client's side a stream of client packets, and each end compares every byte it receives.
//
// Figures: round trips of 64-byte packets with 1 ms pauses as a game sends them, the server
// answering at once (a server on this machine) or 3 ms after each request (a game server across
// the network), and back to back (p50, p99 and what the intermediary adds over the direct
// path); bulk transfers each way and both ways at once; the intermediary's processor time and
// context switches, read from /proc, per round trip and per 8 KiB.
//
// Each figure is measured quiet and beside a busy loop at normal priority on the processor where
// the path's I/O last ran before the figure began, as a game's busy thread may sit there: for
// socat its one thread, for the relay its Client-Thread, which the game client's bytes wake, for
// the direct path the server's thread. With --everywhere, also beside one busy loop on every
// processor. Each is printed as its median over the repetitions with its range, beside the
// relay / socat ratio taken repetition by repetition, and at the end as the README's tables.
//
//   bench_relay [--repetitions=N] [--quick] [--only=FIGURE] [--everywhere]
// --quick: one short repetition; --only: one of sparse, remote, dense, download, upload, both.
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include "bench/ServerStream.h"
#include "platform/Process.h"
#include "starter/assistant/GameAssistant.h"
#include "starter/relay/GameProxy.h"
#include "tests/support/ServerStream.h"

namespace {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;
using com::kelto::platform::Process;
using com::kelto::starter::GameAssistant;
using com::kelto::starter::GameProxy;
using com::kelto::starter::ServerInfo;
namespace game = com::kelto::starter::game;

constexpr std::size_t kPacket = 64;
constexpr std::size_t kChunk = 8192;
constexpr auto kPause = std::chrono::milliseconds(1);
constexpr auto kRemoteAnswer = std::chrono::milliseconds(3);
constexpr auto kLimit = std::chrono::seconds(20);
constexpr const char* kSocketOptions = ",nodelay,rcvbuf=8192,sndbuf=8192";

struct Sizes {
    int repetitions = 5;
    int sparseTrips = 1000;
    int remoteTrips = 1000;
    int denseTrips = 10000;
    int warmUpTrips = 100;
    std::size_t bulk = 32 << 20;
};

// ---------------------------------------------------------------------------------------------
// The streams. Each ends at a packet's end, so a stream sent over and over is a stream of whole
// packets too, and the relay's decoder frames every byte of it.

const Bytes& serverBytes() {
    static const Bytes bytes = [] {
        Bytes all;
        for (std::uint32_t seed = 1; all.size() < (4 << 20); ++seed) {
            const Bytes round = com::kelto::starter::sample::recordedServerStream(1, seed).bytes;
            all.insert(all.end(), round.begin(), round.end());
        }
        return all;
    }();
    return bytes;
}

const Bytes& clientBytes() {
    static const Bytes bytes = kelto::bench::clientStream(4 << 20);
    return bytes;
}

// A position in a stream that starts over at its end.
class Cyclic {
public:
    explicit Cyclic(const Bytes& bytes) : bytes_(bytes) {}

    // The next bytes, at most `most` of them, without wrapping.
    std::span<const std::uint8_t> next(std::size_t most) {
        const std::size_t count = std::min(most, bytes_.size() - at_);
        const std::span<const std::uint8_t> part(bytes_.data() + at_, count);
        at_ = (at_ + count) % bytes_.size();
        return part;
    }
    void take(std::span<std::uint8_t> into) {
        for (std::size_t done = 0; done < into.size();) {
            const auto part = next(into.size() - done);
            std::memcpy(into.data() + done, part.data(), part.size());
            done += part.size();
        }
    }
    // Moves on over `received`; throws when it is not what comes next.
    void check(std::span<const std::uint8_t> received, const char* where) {
        for (std::size_t done = 0; done < received.size();) {
            const auto part = next(received.size() - done);
            if (std::memcmp(received.data() + done, part.data(), part.size()) != 0) {
                throw std::runtime_error(std::string("bytes changed on the way to ") + where);
            }
            done += part.size();
        }
    }

private:
    const Bytes& bytes_;
    std::size_t at_ = 0;
};

void sendBulk(tcp::socket& socket, const Bytes& stream, std::size_t total) {
    Cyclic from(stream);
    for (std::size_t sent = 0; sent < total;) {
        const auto part = from.next(std::min<std::size_t>(total - sent, 1 << 16));
        asio::write(socket, asio::buffer(part.data(), part.size()));
        sent += part.size();
    }
}

// Returns when `total` bytes have come and were checked.
Clock::time_point receiveBulk(tcp::socket& socket, const Bytes& stream, std::size_t total,
                              const char* where) {
    Cyclic expected(stream);
    Bytes buffer(1 << 16);
    for (std::size_t received = 0; received < total;) {
        const std::size_t count = socket.read_some(
            asio::buffer(buffer.data(), std::min(buffer.size(), total - received)));
        expected.check(std::span(buffer.data(), count), where);
        received += count;
    }
    return Clock::now();
}

// Reads until the other end closes.
void drain(tcp::socket& socket) {
    std::array<std::uint8_t, 256> buffer{};
    std::error_code end;
    while (!end) {
        socket.read_some(asio::buffer(buffer), end);
    }
}

std::string firstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// ---------------------------------------------------------------------------------------------
// Where threads run, and the load beside them.

// The processor the thread `tid` of process `pid` last ran on; -1 when /proc does not say.
int lastProcessor(long pid, long tid) {
    const std::string stat =
        firstLine("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/stat");
    // The name in parentheses may hold blanks; the fields after it are counted from the state,
    // the third, to the processor, the 39th.
    const auto named = stat.rfind(')');
    if (named == std::string::npos) {
        return -1;
    }
    std::istringstream fields(stat.substr(named + 1));
    std::string field;
    for (int number = 3; number <= 39 && fields >> field; ++number) {
        if (number == 39) {
            return std::stoi(field);
        }
    }
    return -1;
}

// The id of this process's thread named `name`; 0 when there is none.
long threadNamed(const std::string& name) {
    std::error_code gone;
    for (const auto& task : fs::directory_iterator("/proc/self/task", gone)) {
        if (firstLine(task.path() / "comm") == name) {
            return std::stol(task.path().filename().string());
        }
    }
    return 0;
}

// A thread that keeps one processor busy at normal priority, as a game's busy thread does. It is
// the benchmark's stand-in for the game, so it alone is held on its processor.
class BusyLoop {
public:
    explicit BusyLoop(int processor)
        : thread_([this, processor] {
              cpu_set_t one;
              CPU_ZERO(&one);
              CPU_SET(processor, &one);
              pthread_setaffinity_np(pthread_self(), sizeof one, &one);
              pthread_setname_np(pthread_self(), "busy-loop");
              while (!stop_.load(std::memory_order_relaxed)) {
              }
          }) {}
    ~BusyLoop() {
        stop_ = true;
        thread_.join();
    }
    BusyLoop(const BusyLoop&) = delete;
    BusyLoop& operator=(const BusyLoop&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

enum class Load { Quiet, WhereTheIoRan, Everywhere };

std::string loadName(Load load) {
    switch (load) {
        case Load::Quiet:
            return "quiet";
        case Load::WhereTheIoRan:
            return "a busy loop where the I/O last ran";
        default:
            return "a busy loop on every processor";
    }
}

// ---------------------------------------------------------------------------------------------
// The game server's side: accepts one connection on its own thread and, once told to go,
// serves it as the figure needs. A failure, a changed byte among them, comes back from finish().

class Peer {
public:
    using Serve = std::function<void(tcp::socket&)>;

    explicit Peer(Serve serve) : acceptor_(io_, {asio::ip::address_v4::loopback(), 0}) {
        thread_ = std::thread([this, serve = std::move(serve)] {
            tid_ = gettid();
            try {
                tcp::socket socket = acceptor_.accept();
                socket.set_option(tcp::no_delay(true));
                accepted_.set_value();
                if (go_.get_future().wait_for(kLimit) != std::future_status::ready) {
                    throw std::runtime_error("the benchmark never said go");
                }
                serve(socket);
                drain(socket);
            } catch (...) {
                failure_ = std::current_exception();
            }
        });
    }
    // After a failure elsewhere the thread may still wait for its connection or for the go:
    // both are given, so it ends.
    ~Peer() {
        if (!thread_.joinable()) {
            return;
        }
        if (!saidGo_) {
            go();
        }
        asio::io_context io;
        tcp::socket unblock(io);
        std::error_code ignored;
        unblock.connect(acceptor_.local_endpoint(), ignored);
        thread_.join();
    }

    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }
    // The serving thread's id, known once it has accepted.
    long thread() const { return tid_; }
    void awaitConnection() {
        if (accepted_.get_future().wait_for(kLimit) != std::future_status::ready) {
            throw std::runtime_error("the game server's side saw no connection");
        }
    }
    void go() {
        saidGo_ = true;
        go_.set_value();
    }
    // Waits for the serving to end, which it does when the other end closes.
    void finish() {
        thread_.join();
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }

private:
    asio::io_context io_;
    tcp::acceptor acceptor_;
    std::promise<void> accepted_;
    std::promise<void> go_;
    bool saidGo_ = false;
    std::atomic<long> tid_{0};
    std::thread thread_;
    std::exception_ptr failure_;
};

// ---------------------------------------------------------------------------------------------
// What an intermediary costs: processor time and context switches of its threads, from /proc.

struct Usage {
    double cpuMicros = 0;
    double switches = 0;
};

Usage operator-(const Usage& a, const Usage& b) {
    return {a.cpuMicros - b.cpuMicros, a.switches - b.switches};
}

// The threads of process `pid`, those named in `names` only when it is not empty.
Usage usageOf(long pid, const std::vector<std::string>& names) {
    Usage total;
    std::error_code gone;
    for (const auto& task :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", gone)) {
        if (!names.empty() &&
            std::find(names.begin(), names.end(), firstLine(task.path() / "comm")) == names.end()) {
            continue;
        }
        // Nanoseconds on a processor, first of the three figures.
        std::ifstream schedstat(task.path() / "schedstat");
        double nanos = 0;
        if (schedstat >> nanos) {
            total.cpuMicros += nanos / 1e3;
        }
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("voluntary_ctxt_switches:") ||
                line.starts_with("nonvoluntary_ctxt_switches:")) {
                total.switches += std::stod(line.substr(line.find(':') + 1));
            }
        }
    }
    return total;
}

// ---------------------------------------------------------------------------------------------
// The three ways from the benchmark's client to the game server's side.

class Path {
public:
    virtual ~Path() = default;
    virtual std::uint16_t port() const = 0;
    virtual Usage usage() const { return {}; }
    // Where the path's I/O last ran; -1 when unknown.
    virtual int lastProcessor() const = 0;
};

class Direct final : public Path {
public:
    explicit Direct(const Peer& peer) : peer_(peer) {}
    std::uint16_t port() const override { return peer_.port(); }
    int lastProcessor() const override { return ::lastProcessor(getpid(), peer_.thread()); }

private:
    const Peer& peer_;
};

class Socat final : public Path {
public:
    explicit Socat(std::uint16_t peer) {
        {
            asio::io_context io;
            port_ =
                tcp::acceptor(io, {asio::ip::address_v4::loopback(), 0}).local_endpoint().port();
        }
        process_ = Process::start(
            {"socat", "-b8192",
             "TCP4-LISTEN:" + std::to_string(port_) + ",bind=127.0.0.1,reuseaddr" + kSocketOptions,
             "TCP4:127.0.0.1:" + std::to_string(peer) + kSocketOptions},
            {.searchPath = true});
    }
    // socat serves one connection and ends with it.
    ~Socat() override { process_->waitFor(Clock::now() + kLimit); }
    std::uint16_t port() const override { return port_; }
    Usage usage() const override { return usageOf(static_cast<long>(process_->pid()), {}); }
    int lastProcessor() const override {
        const auto pid = static_cast<long>(process_->pid());
        return ::lastProcessor(pid, pid);
    }

private:
    std::uint16_t port_ = 0;
    std::unique_ptr<Process> process_;
};

// What the assistant's listeners reach: nothing shown, only counted.
struct QuietWindow final : game::Stage, game::WindowControl {
    void hide() override {}
    void setRoleData(const game::RoleData&) override { ++roles; }
    void setTitle(const std::string&) override {}
    static inline std::atomic<long> roles{0};
};

// GameProxy started from a scratch folder whose "game client" writes down its argument.
class Relay final : public Path {
public:
    explicit Relay(std::uint16_t peer) {
        assistant_.initialize();
        const fs::path previous = fs::current_path();
        folder_ = fs::temp_directory_path() /
                  ("kelto-bench-" + std::to_string(Clock::now().time_since_epoch().count()));
        fs::create_directories(folder_ / fs::path(GameProxy::GAME_CLIENT).parent_path());
        fs::current_path(folder_);
        std::ofstream(GameProxy::GAME_CLIENT)
            << "#!/bin/sh\nprintf '%s' \"$1\" > argument.part && mv argument.part argument\n";
        fs::permissions(GameProxy::GAME_CLIENT, fs::perms::owner_all);
        client_ = proxy_.start(ServerInfo("bench", "127.0.0.1", peer, "bench"));
        fs::current_path(previous);
        if (!client_) {
            throw std::runtime_error("the relay did not start");
        }
        const auto deadline = Clock::now() + kLimit;
        while (!fs::exists(folder_ / "argument") && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const std::string argument = firstLine(folder_ / "argument");
        port_ = static_cast<std::uint16_t>(std::stoi(argument.substr(argument.find("/port:") + 6)));
    }
    ~Relay() override {
        client_->waitFor(Clock::now() + kLimit);
        fs::remove_all(folder_);
    }
    std::uint16_t port() const override { return port_; }
    Usage usage() const override {
        return usageOf(getpid(), {"Client-Thread", "Server-Thread", "Worker-Thread"});
    }
    int lastProcessor() const override {
        return ::lastProcessor(getpid(), threadNamed("Client-Thread"));
    }

private:
    fs::path folder_;
    // Before the relay, so the relay's threads, which call the listeners, end first.
    QuietWindow window_;
    GameAssistant assistant_{window_, [](std::function<void()>) {}, proxy_, window_};
    GameProxy proxy_;
    std::unique_ptr<Process> client_;
    std::uint16_t port_ = 0;
};

enum Kind { kDirect, kSocat, kRelay, kKinds };
const char* const kKindNames[] = {"direct", "socat", "relay"};

std::unique_ptr<Path> makePath(Kind kind, const Peer& peer) {
    switch (kind) {
        case kDirect:
            return std::make_unique<Direct>(peer);
        case kSocat:
            return std::make_unique<Socat>(peer.port());
        default:
            return std::make_unique<Relay>(peer.port());
    }
}

// The busy loops of `load`, started now beside `path`.
std::vector<std::unique_ptr<BusyLoop>> loadBeside(Load load, const Path& path) {
    std::vector<std::unique_ptr<BusyLoop>> loops;
    if (load == Load::WhereTheIoRan) {
        const int processor = path.lastProcessor();
        if (processor < 0) {
            throw std::runtime_error("/proc does not say where the path's I/O ran");
        }
        loops.push_back(std::make_unique<BusyLoop>(processor));
    } else if (load == Load::Everywhere) {
        cpu_set_t allowed;
        sched_getaffinity(0, sizeof allowed, &allowed);
        for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
            if (CPU_ISSET(processor, &allowed)) {
                loops.push_back(std::make_unique<BusyLoop>(processor));
            }
        }
    }
    return loops;
}

tcp::socket connectTo(asio::io_context& io, std::uint16_t port) {
    const tcp::endpoint at(asio::ip::address_v4::loopback(), port);
    const auto deadline = Clock::now() + kLimit;
    for (;;) {
        tcp::socket socket(io);
        std::error_code refused;
        socket.connect(at, refused);
        if (!refused) {
            socket.set_option(tcp::no_delay(true));
            return socket;
        }
        if (Clock::now() > deadline) {
            throw std::system_error(refused, "connect to " + std::to_string(port));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The intermediary's usage once it has gone quiet: the relay decodes what it forwarded after it
// forwarded it, and that belongs to the figure too.
Usage settledUsage(const Path& path) {
    Usage last = path.usage();
    for (int i = 0; i < 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const Usage now = path.usage();
        if (now.cpuMicros - last.cpuMicros < 20) {
            return now;
        }
        last = now;
    }
    return last;
}

// ---------------------------------------------------------------------------------------------
// The figures of one path in one repetition.

using Figures = std::map<std::string, double>;

double percentile(std::vector<double> samples, int percent) {
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, samples.size() * percent / 100)];
}

// How the round trips of a figure go.
struct Trips {
    const char* name;
    // The client pauses before each request, as a game does between its packets.
    bool paused;
    // The server answers this long after each request came.
    std::chrono::milliseconds answerAfter;
    int Sizes::*count;
};

// The peer answers each 64-byte packet of the client with the next 64 bytes of the server's
// stream, `after` the packet came.
void answer(tcp::socket& socket, std::chrono::milliseconds after) {
    Cyclic expected(clientBytes());
    Cyclic answers(serverBytes());
    std::array<std::uint8_t, kPacket> packet{};
    for (;;) {
        std::error_code end;
        asio::read(socket, asio::buffer(packet), end);
        if (end) {
            return;
        }
        expected.check(packet, "the game server");
        answers.take(packet);
        if (after.count() > 0) {
            std::this_thread::sleep_for(after);
        }
        asio::write(socket, asio::buffer(packet));
    }
}

void roundTrips(Kind kind, Load load, const Sizes& sizes, const Trips& how, Figures& figures) {
    Peer peer([&how](tcp::socket& socket) { answer(socket, how.answerAfter); });
    const auto path = makePath(kind, peer);
    asio::io_context io;
    tcp::socket client = connectTo(io, path->port());
    peer.awaitConnection();
    peer.go();
    Cyclic requests(clientBytes());
    Cyclic expected(serverBytes());
    std::array<std::uint8_t, kPacket> packet{};
    std::vector<double> micros;
    const auto trip = [&] {
        if (how.paused) {
            std::this_thread::sleep_for(kPause);
        }
        requests.take(packet);
        const auto start = Clock::now();
        asio::write(client, asio::buffer(packet));
        asio::read(client, asio::buffer(packet));
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        expected.check(packet, "the game client");
    };
    for (int i = 0; i < sizes.warmUpTrips; ++i) {
        trip();
    }
    micros.clear();
    const int trips = sizes.*how.count;
    Usage used;
    {
        const auto busy = loadBeside(load, *path);
        const Usage before = path->usage();
        for (int i = 0; i < trips; ++i) {
            trip();
        }
        used = settledUsage(*path) - before;
    }
    client.close();
    peer.finish();

    const std::string name = how.name;
    figures[name + " p50"] = percentile(micros, 50);
    figures[name + " p99"] = percentile(micros, 99);
    figures[name + " cpu"] = used.cpuMicros / trips;
    figures[name + " switches"] = used.switches / trips;
}

enum class Way { Download, Upload, Both };

void bulk(Kind kind, Load load, const Sizes& sizes, Way way, Figures& figures) {
    const bool down = way != Way::Upload;
    const bool up = way != Way::Download;
    std::promise<Clock::time_point> serverDone;
    Peer peer([&](tcp::socket& socket) {
        std::thread sender;
        if (down) {
            sender = std::thread([&] { sendBulk(socket, serverBytes(), sizes.bulk); });
        }
        if (up) {
            serverDone.set_value(receiveBulk(socket, clientBytes(), sizes.bulk, "the game server"));
        }
        if (sender.joinable()) {
            sender.join();
        }
    });
    const auto path = makePath(kind, peer);
    asio::io_context io;
    tcp::socket client = connectTo(io, path->port());
    peer.awaitConnection();

    const auto busy = loadBeside(load, *path);
    const Usage before = path->usage();
    const auto start = Clock::now();
    peer.go();
    std::thread sender;
    if (up) {
        sender = std::thread([&] { sendBulk(client, clientBytes(), sizes.bulk); });
    }
    Clock::time_point end = start;
    if (down) {
        end = receiveBulk(client, serverBytes(), sizes.bulk, "the game client");
    }
    if (sender.joinable()) {
        sender.join();
    }
    if (up) {
        auto done = serverDone.get_future();
        if (done.wait_for(kLimit) != std::future_status::ready) {
            throw std::runtime_error("the upload never arrived whole");
        }
        end = std::max(end, done.get());
    }
    const Usage used = settledUsage(*path) - before;
    client.close();
    peer.finish();

    const char* name = way == Way::Download ? "download" : way == Way::Upload ? "upload" : "both";
    const double seconds = std::chrono::duration<double>(end - start).count();
    const double chunks = static_cast<double>(sizes.bulk * (up && down ? 2 : 1)) / kChunk;
    figures[std::string(name) + " MiB/s"] = static_cast<double>(sizes.bulk) / seconds / (1 << 20);
    figures[std::string(name) + " cpu"] = used.cpuMicros / chunks;
    figures[std::string(name) + " switches"] = used.switches / chunks;
}

// ---------------------------------------------------------------------------------------------
// The report.

// Per path, per figure, one value per repetition.
using Results = std::array<std::map<std::string, std::vector<double>>, kKinds>;

// The values of `figure` on the path `kind`, one per repetition; `added`: less the direct path's.
std::vector<double> series(const Results& results, int kind, const std::string& figure,
                           bool added) {
    const auto values = [&](int of) {
        const auto found = results[of].find(figure);
        return found == results[of].end() ? std::vector<double>{} : found->second;
    };
    std::vector<double> own = values(kind);
    if (added) {
        const std::vector<double> direct = values(kDirect);
        own.resize(std::min(own.size(), direct.size()));
        for (std::size_t r = 0; r < own.size(); ++r) {
            own[r] -= direct[r];
        }
    }
    return own;
}

// relay / socat, repetition by repetition.
std::vector<double> ratios(const Results& results, const std::string& figure, bool added) {
    const std::vector<double> relay = series(results, kRelay, figure, added);
    const std::vector<double> socat = series(results, kSocat, figure, added);
    std::vector<double> ratio;
    for (std::size_t r = 0; r < relay.size() && r < socat.size(); ++r) {
        ratio.push_back(relay[r] / socat[r]);
    }
    return ratio;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    return values.size() % 2 == 1 ? values[half] : (values[half - 1] + values[half]) / 2;
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, std::abs(value) < 10 ? "%.2f" : "%.0f", value);
    return text;
}

// "median [lowest-highest]"
std::string spread(const std::vector<double>& values) {
    if (values.empty()) {
        return "-";
    }
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    return number(median(values)) + " [" + number(*lowest) + "-" + number(*highest) + "]";
}

struct Row {
    const char* label;
    const char* figure;
    // Shows what the path adds to the direct path's figure rather than the figure itself.
    bool added = false;
    // No direct column: the direct path has no intermediary.
    bool intermediaryOnly = false;
};

const Row kRows[] = {
    {"round trip, answered at once, p50 (us)", "sparse p50"},
    {"  added over direct", "sparse p50", true},
    {"round trip, answered at once, p99 (us)", "sparse p99"},
    {"  added over direct", "sparse p99", true},
    {"round trip, answered 3 ms later, p50 (us)", "remote p50"},
    {"  added over direct", "remote p50", true},
    {"round trip, answered 3 ms later, p99 (us)", "remote p99"},
    {"  added over direct", "remote p99", true},
    {"round trip, back to back, p50 (us)", "dense p50"},
    {"  added over direct", "dense p50", true},
    {"round trip, back to back, p99 (us)", "dense p99"},
    {"  added over direct", "dense p99", true},
    {"CPU per round trip, answered at once (us)", "sparse cpu", false, true},
    {"CPU per round trip, answered 3 ms later (us)", "remote cpu", false, true},
    {"CPU per round trip, back to back (us)", "dense cpu", false, true},
    {"switches per round trip, answered at once", "sparse switches", false, true},
    {"switches per round trip, answered 3 ms later", "remote switches", false, true},
    {"switches per round trip, back to back", "dense switches", false, true},
    {"download (MiB/s)", "download MiB/s"},
    {"upload (MiB/s)", "upload MiB/s"},
    {"both ways at once, each way (MiB/s)", "both MiB/s"},
    {"CPU per 8 KiB, download (us)", "download cpu", false, true},
    {"CPU per 8 KiB, upload (us)", "upload cpu", false, true},
    {"CPU per 8 KiB, both ways (us)", "both cpu", false, true},
    {"switches per 8 KiB, download", "download switches", false, true},
    {"switches per 8 KiB, upload", "upload switches", false, true},
    {"switches per 8 KiB, both ways", "both switches", false, true},
};

void printReport(std::FILE* out, Load load, const Results& results) {
    std::fprintf(out, "\n%s\n%-46s %-20s %-20s %-20s %-20s\n", loadName(load).c_str(), "figure",
                 "direct", "socat", "relay", "relay / socat");
    for (const Row& row : kRows) {
        const bool direct = !row.added && !row.intermediaryOnly;
        std::fprintf(out, "%-46s %-20s %-20s %-20s %-20s\n", row.label,
                     direct ? spread(series(results, kDirect, row.figure, false)).c_str() : "-",
                     spread(series(results, kSocat, row.figure, row.added)).c_str(),
                     spread(series(results, kRelay, row.figure, row.added)).c_str(),
                     spread(ratios(results, row.figure, row.added)).c_str());
    }
}

// A row of the README's table: figures side by side in each cell, medians only.
struct TableRow {
    const char* label;
    std::vector<const char*> figures;
    const char* unit;
    bool added = false;
    bool direct = true;
};

const TableRow kTableRows[] = {
    {"64-byte round trip, 1 ms pauses, answered at once, p50 / p99",
     {"sparse p50", "sparse p99"},
     " µs"},
    {"the same, added over direct", {"sparse p50", "sparse p99"}, " µs", true, false},
    {"the same, answered 3 ms later, p50 / p99", {"remote p50", "remote p99"}, " µs"},
    {"the same, added over direct", {"remote p50", "remote p99"}, " µs", true, false},
    {"back to back, p50 / p99", {"dense p50", "dense p99"}, " µs"},
    {"the same, added over direct", {"dense p50", "dense p99"}, " µs", true, false},
    {"processor time per round trip, at once / 3 ms later / back to back",
     {"sparse cpu", "remote cpu", "dense cpu"},
     " µs",
     false,
     false},
    {"context switches per round trip, at once / 3 ms later / back to back",
     {"sparse switches", "remote switches", "dense switches"},
     "",
     false,
     false},
    {"download / upload", {"download MiB/s", "upload MiB/s"}, " MiB/s", false, false},
    {"both ways at once, each way", {"both MiB/s"}, " MiB/s", false, false},
    {"processor time per 8 KiB, download / upload / both ways",
     {"download cpu", "upload cpu", "both cpu"},
     " µs",
     false,
     false},
};

// `texts` joined by " / ", `unit` after the last, "-" for a figure not measured; empty when none
// was.
std::string cell(const std::vector<std::string>& texts, const char* unit) {
    if (std::all_of(texts.begin(), texts.end(), [](const std::string& t) { return t.empty(); })) {
        return "";
    }
    std::string joined;
    for (const auto& text : texts) {
        joined += (joined.empty() ? "" : " / ") + (text.empty() ? std::string("-") : text);
    }
    return joined + unit;
}

void printTable(std::FILE* out, Load load, const Results& results) {
    std::fprintf(out, "\n%s:\n\n| figure | direct | socat | relay | relay / socat |\n",
                 loadName(load).c_str());
    std::fprintf(out, "|---|---|---|---|---|\n");
    for (const TableRow& row : kTableRows) {
        std::array<std::vector<std::string>, kKinds> values;
        std::vector<std::string> ratio;
        for (const char* figure : row.figures) {
            for (int kind = 0; kind < kKinds; ++kind) {
                const auto of = series(results, kind, figure, row.added);
                values[kind].push_back(of.empty() ? "" : number(median(of)));
            }
            const auto each = ratios(results, figure, row.added);
            ratio.push_back(each.empty() ? "" : number(median(each)) + "×");
        }
        std::fprintf(out, "| %s | %s | %s | %s | %s |\n", row.label,
                     row.direct ? cell(values[kDirect], row.unit).c_str() : "",
                     cell(values[kSocat], row.unit).c_str(), cell(values[kRelay], row.unit).c_str(),
                     cell(ratio, "").c_str());
    }
}

std::string loadAverage() {
    return firstLine("/proc/loadavg");
}

// The relay prints its shutdown line on standard output, so standard output goes to a file while
// the paths run, and the figures go to the terminal; the file is looked at once at the end.
class RelayLog {
public:
    RelayLog()
        : file_(fs::temp_directory_path() / ("kelto-bench-log-" + std::to_string(getpid()))) {
        std::fflush(stdout);
        report_ = fdopen(dup(STDOUT_FILENO), "w");
        const int log = open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(log, STDOUT_FILENO);
        close(log);
    }
    ~RelayLog() { fs::remove(file_); }

    std::FILE* report() const { return report_; }

    // Lines besides the shutdown lines: decoding failures would show here.
    std::vector<std::string> otherLines() {
        std::fflush(stdout);
        std::ifstream in(file_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            if (!line.starts_with("GameProxy Shutdown(")) {
                lines.push_back(line);
            }
        }
        return lines;
    }

private:
    fs::path file_;
    std::FILE* report_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    Sizes sizes;
    std::string only;
    std::vector<Load> loads = {Load::Quiet, Load::WhereTheIoRan};
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.starts_with("--repetitions=")) {
            sizes.repetitions = std::max(1, std::stoi(argument.substr(14)));
        } else if (argument == "--quick") {
            sizes = {1, 200, 200, 2000, 20, 4 << 20};
        } else if (argument.starts_with("--only=")) {
            only = argument.substr(7);
        } else if (argument == "--everywhere") {
            loads.push_back(Load::Everywhere);
        } else {
            std::fprintf(stderr,
                         "usage: %s [--repetitions=N] [--quick] [--only=FIGURE] [--everywhere]\n",
                         argv[0]);
            return 2;
        }
    }
    com::kelto::platform::ignoreBrokenPipes();
    serverBytes();
    clientBytes();
    RelayLog log;
    std::FILE* out = log.report();
    std::fprintf(out,
                 "bench_relay: %d repetitions; %d round trips answered at once, %d answered 3 ms "
                 "later, %d back to back, %zu MiB per transfer; %u processors; load average at "
                 "the start: %s\n",
                 sizes.repetitions, sizes.sparseTrips, sizes.remoteTrips, sizes.denseTrips,
                 sizes.bulk >> 20, std::thread::hardware_concurrency(), loadAverage().c_str());

    const Trips sparse{"sparse", true, std::chrono::milliseconds(0), &Sizes::sparseTrips};
    const Trips remote{"remote", true, kRemoteAnswer, &Sizes::remoteTrips};
    const Trips dense{"dense", false, std::chrono::milliseconds(0), &Sizes::denseTrips};
    using Measure = std::function<void(Kind, Load, Figures&)>;
    const std::vector<std::pair<std::string, Measure>> figures = {
        {"sparse", [&](Kind k, Load l, Figures& f) { roundTrips(k, l, sizes, sparse, f); }},
        {"remote", [&](Kind k, Load l, Figures& f) { roundTrips(k, l, sizes, remote, f); }},
        {"dense", [&](Kind k, Load l, Figures& f) { roundTrips(k, l, sizes, dense, f); }},
        {"download", [&](Kind k, Load l, Figures& f) { bulk(k, l, sizes, Way::Download, f); }},
        {"upload", [&](Kind k, Load l, Figures& f) { bulk(k, l, sizes, Way::Upload, f); }},
        {"both", [&](Kind k, Load l, Figures& f) { bulk(k, l, sizes, Way::Both, f); }},
    };
    std::map<Load, Results> results;
    try {
        for (int repetition = 0; repetition < sizes.repetitions; ++repetition) {
            std::fprintf(out, "repetition %d (load average %s):", repetition + 1,
                         loadAverage().c_str());
            for (const auto& [name, measure] : figures) {
                if (!only.empty() && name != only) {
                    continue;
                }
                std::fprintf(out, " %s", name.c_str());
                std::fflush(out);
                for (std::size_t l = 0; l < loads.size(); ++l) {
                    const Load load =
                        loads[(l + static_cast<std::size_t>(repetition)) % loads.size()];
                    for (int step = 0; step < kKinds; ++step) {
                        const auto kind = static_cast<Kind>((step + repetition) % kKinds);
                        Figures measured;
                        measure(kind, load, measured);
                        for (const auto& [figure, value] : measured) {
                            results[load][kind][figure].push_back(value);
                        }
                    }
                }
            }
            std::fprintf(out, "\n");
        }
    } catch (const std::exception& error) {
        std::fprintf(out, "\nbench_relay failed: %s\n", error.what());
        return 1;
    }

    for (const Load load : loads) {
        printReport(out, load, results[load]);
    }
    std::fprintf(out,
                 "(median [lowest-highest] over the repetitions; the ratio is taken per "
                 "repetition. Round trips and costs: lower is better; transfers: higher.)\n");
    for (const Load load : loads) {
        printTable(out, load, results[load]);
    }
    std::fprintf(out, "\nload average at the end: %s; the assistant's listeners took %ld roles\n",
                 loadAverage().c_str(), QuietWindow::roles.load());
    const auto others = log.otherLines();
    if (!others.empty()) {
        std::fprintf(out, "the relay printed %zu lines besides its shutdown lines, first: %s\n",
                     others.size(), others.front().c_str());
    }
    std::fclose(out);
    return 0;
}
