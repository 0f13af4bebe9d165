// The relay side by side with a direct loopback connection and with socat, in one run.
//
// Every figure is measured on the three paths in turn, on a fresh connection each, with the
// order of the paths rotated from one repetition to the next. The relay is GameProxy started as
// the launcher starts it: the assistant's listeners registered, the game client launched and
// pointed at the relay's port. socat runs with -b8192, nodelay and 8 KiB socket buffers on both
// sides, as the relay has them. The game server's side sends a recorded server stream, the
// client's side a stream of client packets, and each end compares every byte it receives.
//
// Figures: round trips of 64-byte packets, back to back and with 1 ms pauses as a game sends
// (p50, p99 and what the intermediary adds over the direct path); bulk transfers each way and
// both ways at once; the intermediary's processor time and context switches, read from /proc,
// per round trip and per 8 KiB. Each is printed as its median over the repetitions with its
// range, beside the relay / socat ratio taken repetition by repetition.
//
//   bench_relay [--repetitions=N] [--quick] [--only=FIGURE]
// --quick: one short repetition; --only: one of pauses, back-to-back, download, upload, both.
#include <fcntl.h>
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
constexpr auto kLimit = std::chrono::seconds(20);
constexpr const char* kSocketOptions = ",nodelay,rcvbuf=8192,sndbuf=8192";

struct Sizes {
    int repetitions = 5;
    int sparseTrips = 1000;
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

// ---------------------------------------------------------------------------------------------
// The game server's side: accepts one connection on its own thread and, once told to go,
// serves it as the figure needs. A failure, a changed byte among them, comes back from finish().

class Peer {
public:
    using Serve = std::function<void(tcp::socket&)>;

    explicit Peer(Serve serve) : acceptor_(io_, {asio::ip::address_v4::loopback(), 0}) {
        thread_ = std::thread([this, serve = std::move(serve)] {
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

std::string firstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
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
};

class Direct final : public Path {
public:
    explicit Direct(std::uint16_t peer) : port_(peer) {}
    std::uint16_t port() const override { return port_; }

private:
    std::uint16_t port_;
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

std::unique_ptr<Path> makePath(Kind kind, std::uint16_t peer) {
    switch (kind) {
        case kDirect:
            return std::make_unique<Direct>(peer);
        case kSocat:
            return std::make_unique<Socat>(peer);
        default:
            return std::make_unique<Relay>(peer);
    }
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

// The peer answers each 64-byte packet of the client with the next 64 bytes of the server's
// stream.
void answer(tcp::socket& socket) {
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
        asio::write(socket, asio::buffer(packet));
    }
}

void roundTrips(Kind kind, const Sizes& sizes, bool paused, Figures& figures) {
    Peer peer(answer);
    const auto path = makePath(kind, peer.port());
    asio::io_context io;
    tcp::socket client = connectTo(io, path->port());
    peer.awaitConnection();
    peer.go();
    Cyclic requests(clientBytes());
    Cyclic expected(serverBytes());
    std::array<std::uint8_t, kPacket> packet{};
    std::vector<double> micros;
    const auto trip = [&] {
        if (paused) {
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
    const int trips = paused ? sizes.sparseTrips : sizes.denseTrips;
    const Usage before = path->usage();
    for (int i = 0; i < trips; ++i) {
        trip();
    }
    const Usage used = settledUsage(*path) - before;
    client.close();
    peer.finish();

    const std::string kindOf = paused ? "sparse" : "dense";
    figures[kindOf + " p50"] = percentile(micros, 50);
    figures[kindOf + " p99"] = percentile(micros, 99);
    figures[kindOf + " cpu"] = used.cpuMicros / trips;
    figures[kindOf + " switches"] = used.switches / trips;
}

enum class Way { Download, Upload, Both };

void bulk(Kind kind, const Sizes& sizes, Way way, Figures& figures) {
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
    const auto path = makePath(kind, peer.port());
    asio::io_context io;
    tcp::socket client = connectTo(io, path->port());
    peer.awaitConnection();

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

struct Row {
    const char* label;
    const char* figure;
    // Shows what the path adds to the direct path's figure rather than the figure itself.
    bool added = false;
    // No direct column: the direct path has no intermediary.
    bool intermediaryOnly = false;
};

const Row kRows[] = {
    {"round trip, 1 ms pauses, p50 (us)", "sparse p50"},
    {"  added over direct", "sparse p50", true},
    {"round trip, 1 ms pauses, p99 (us)", "sparse p99"},
    {"  added over direct", "sparse p99", true},
    {"round trip, back to back, p50 (us)", "dense p50"},
    {"  added over direct", "dense p50", true},
    {"round trip, back to back, p99 (us)", "dense p99"},
    {"  added over direct", "dense p99", true},
    {"CPU per round trip, 1 ms pauses (us)", "sparse cpu", false, true},
    {"CPU per round trip, back to back (us)", "dense cpu", false, true},
    {"switches per round trip, 1 ms pauses", "sparse switches", false, true},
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

// "median [lowest-highest]"
std::string spread(std::vector<double> values) {
    if (values.empty()) {
        return "-";
    }
    std::sort(values.begin(), values.end());
    const double median = values.size() % 2 == 1
                              ? values[values.size() / 2]
                              : (values[values.size() / 2 - 1] + values[values.size() / 2]) / 2;
    const auto format = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, std::abs(value) < 10 ? "%.2f" : "%.0f", value);
        return std::string(text);
    };
    return format(median) + " [" + format(values.front()) + "-" + format(values.back()) + "]";
}

void printReport(std::FILE* out, const Results& results) {
    std::fprintf(out, "\n%-40s %-20s %-20s %-20s %-20s\n", "figure", "direct", "socat", "relay",
                 "relay / socat");
    for (const Row& row : kRows) {
        std::array<std::vector<double>, kKinds> values;
        for (int kind = 0; kind < kKinds; ++kind) {
            const auto found = results[kind].find(row.figure);
            if (found != results[kind].end()) {
                values[kind] = found->second;
            }
        }
        if (row.added) {
            for (int kind : {kSocat, kRelay}) {
                for (std::size_t r = 0; r < values[kind].size(); ++r) {
                    values[kind][r] -= values[kDirect][r];
                }
            }
            values[kDirect].clear();
        }
        if (row.intermediaryOnly) {
            values[kDirect].clear();
        }
        std::vector<double> ratios;
        for (std::size_t r = 0; r < values[kRelay].size() && r < values[kSocat].size(); ++r) {
            ratios.push_back(values[kRelay][r] / values[kSocat][r]);
        }
        std::fprintf(out, "%-40s %-20s %-20s %-20s %-20s\n", row.label,
                     spread(values[kDirect]).c_str(), spread(values[kSocat]).c_str(),
                     spread(values[kRelay]).c_str(), spread(ratios).c_str());
    }
    std::fprintf(out,
                 "(median [lowest-highest] over the repetitions; the ratio is taken per "
                 "repetition. Round trips and costs: lower is better; transfers: higher.)\n");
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
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.starts_with("--repetitions=")) {
            sizes.repetitions = std::max(1, std::stoi(argument.substr(14)));
        } else if (argument == "--quick") {
            sizes = {1, 200, 2000, 20, 4 << 20};
        } else if (argument.starts_with("--only=")) {
            only = argument.substr(7);
        } else {
            std::fprintf(stderr, "usage: %s [--repetitions=N] [--quick] [--only=FIGURE]\n",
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
                 "bench_relay: %d repetitions; %d round trips with pauses, %d back to back, "
                 "%zu MiB per transfer; %u processors; load average at the start: %s\n",
                 sizes.repetitions, sizes.sparseTrips, sizes.denseTrips, sizes.bulk >> 20,
                 std::thread::hardware_concurrency(), loadAverage().c_str());

    Results results;
    const std::vector<std::pair<std::string, std::function<void(Kind, Figures&)>>> figures = {
        {"pauses", [&](Kind kind, Figures& f) { roundTrips(kind, sizes, true, f); }},
        {"back-to-back", [&](Kind kind, Figures& f) { roundTrips(kind, sizes, false, f); }},
        {"download", [&](Kind kind, Figures& f) { bulk(kind, sizes, Way::Download, f); }},
        {"upload", [&](Kind kind, Figures& f) { bulk(kind, sizes, Way::Upload, f); }},
        {"both", [&](Kind kind, Figures& f) { bulk(kind, sizes, Way::Both, f); }},
    };
    try {
        for (int repetition = 0; repetition < sizes.repetitions; ++repetition) {
            std::fprintf(out, "repetition %d:", repetition + 1);
            for (const auto& [name, measure] : figures) {
                if (!only.empty() && name != only) {
                    continue;
                }
                std::fprintf(out, " %s (", name.c_str());
                for (int step = 0; step < kKinds; ++step) {
                    const auto kind = static_cast<Kind>((step + repetition) % kKinds);
                    std::fprintf(out, "%s%s", step > 0 ? ", " : "", kKindNames[kind]);
                    std::fflush(out);
                    Figures measured;
                    measure(kind, measured);
                    for (const auto& [figure, value] : measured) {
                        results[kind][figure].push_back(value);
                    }
                }
                std::fprintf(out, ")");
            }
            std::fprintf(out, "\n");
        }
    } catch (const std::exception& error) {
        std::fprintf(out, "\nbench_relay failed: %s\n", error.what());
        return 1;
    }

    printReport(out, results);
    std::fprintf(out, "load average at the end: %s; the assistant's listeners took %ld roles\n",
                 loadAverage().c_str(), QuietWindow::roles.load());
    const auto others = log.otherLines();
    if (!others.empty()) {
        std::fprintf(out, "the relay printed %zu lines besides its shutdown lines, first: %s\n",
                     others.size(), others.front().c_str());
    }
    std::fclose(out);
    return 0;
}
