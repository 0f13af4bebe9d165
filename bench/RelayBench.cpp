// The relay side by side with a direct loopback connection and with socat (same 8192-byte
// buffer, same socket options): round trips of small packets (p50, p99) and bulk transfers
// each way. Prints Google Benchmark's table, then the figures and their ratios to socat.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include "platform/Process.h"
#include "starter/relay/GameProxy.h"

namespace {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using com::kelto::platform::Process;
using com::kelto::starter::GameProxy;
using com::kelto::starter::ServerInfo;

constexpr std::size_t kPing = 64;
constexpr std::size_t kBulk = 64 << 20;
constexpr const char* kSocketOptions = ",nodelay,rcvbuf=8192,sndbuf=8192";

const tcp::endpoint kLoopback(asio::ip::address_v4::loopback(), 0);

// The game server's side: one connection, served on its own thread by `serve`.
class Peer {
public:
    template <typename Serve>
    explicit Peer(Serve serve) : acceptor_(io_, kLoopback) {
        thread_ = std::thread([this, serve] {
            tcp::socket socket = acceptor_.accept();
            socket.set_option(tcp::no_delay(true));
            std::error_code ignored;
            serve(socket, ignored);
        });
    }
    ~Peer() { thread_.join(); }
    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

private:
    asio::io_context io_;
    tcp::acceptor acceptor_;
    std::thread thread_;
};

void echo(tcp::socket& socket, std::error_code& end) {
    std::array<std::uint8_t, 8192> buffer{};
    for (;;) {
        const std::size_t count = socket.read_some(asio::buffer(buffer), end);
        if (end) {
            return;
        }
        asio::write(socket, asio::buffer(buffer.data(), count), end);
    }
}

// Upload: takes kBulk bytes, answers one byte. Download: on one byte, sends kBulk bytes.
void sink(tcp::socket& socket, std::error_code& end) {
    std::vector<std::uint8_t> buffer(1 << 16);
    for (;;) {
        std::size_t total = 0;
        while (total < kBulk && !end) {
            total += socket.read_some(asio::buffer(buffer), end);
        }
        if (end) {
            return;
        }
        asio::write(socket, asio::buffer(buffer.data(), 1), end);
    }
}

void source(tcp::socket& socket, std::error_code& end) {
    const std::vector<std::uint8_t> bulk(kBulk, 0x5A);
    std::uint8_t request = 0;
    while (!end) {
        asio::read(socket, asio::buffer(&request, 1), end);
        if (!end) {
            asio::write(socket, asio::buffer(bulk), end);
        }
    }
}

// Connects, retrying while the listener is not up yet.
tcp::socket connectTo(asio::io_context& io, std::uint16_t port) {
    const tcp::endpoint at(asio::ip::address_v4::loopback(), port);
    for (int attempt = 0;; ++attempt) {
        tcp::socket socket(io);
        std::error_code refused;
        socket.connect(at, refused);
        if (!refused) {
            socket.set_option(tcp::no_delay(true));
            return socket;
        }
        if (attempt == 500) {
            throw std::system_error(refused, "connect to " + std::to_string(port));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The way from the benchmark's client to the peer.
class Path {
public:
    virtual ~Path() = default;
    virtual std::uint16_t port() const = 0;
};

class Direct final : public Path {
public:
    explicit Direct(std::uint16_t peer) : port_(peer) {}
    std::uint16_t port() const override { return port_; }

private:
    std::uint16_t port_;
};

// GameProxy, started from a scratch folder whose "game client" only writes down its argument.
class Relay final : public Path {
public:
    explicit Relay(std::uint16_t peer) {
        const fs::path previous = fs::current_path();
        folder_ = fs::temp_directory_path() /
                  ("kelto-bench-" + std::to_string(Clock::now().time_since_epoch().count()));
        fs::create_directories(folder_ / "Binaries/Win64");
        fs::current_path(folder_);
        {
            std::ofstream script(GameProxy::GAME_CLIENT);
            script
                << "#!/bin/sh\nprintf '%s' \"$1\" > argument.part && mv argument.part argument\n";
        }
        fs::permissions(GameProxy::GAME_CLIENT, fs::perms::owner_all);
        client_ = proxy_.start(ServerInfo("bench", "127.0.0.1", peer, "bench"));
        fs::current_path(previous);
        if (!client_) {
            throw std::runtime_error("the relay did not start");
        }
        for (int i = 0; i < 500 && !fs::exists(folder_ / "argument"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::ifstream in(folder_ / "argument");
        const std::string argument((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        port_ = static_cast<std::uint16_t>(std::stoi(argument.substr(argument.find("/port:") + 6)));
    }
    ~Relay() override { fs::remove_all(folder_); }
    std::uint16_t port() const override { return port_; }

private:
    fs::path folder_;
    GameProxy proxy_;
    std::unique_ptr<Process> client_;
    std::uint16_t port_ = 0;
};

class Socat final : public Path {
public:
    explicit Socat(std::uint16_t peer) {
        {
            asio::io_context io;
            port_ = tcp::acceptor(io, kLoopback).local_endpoint().port();
        }
        process_ = Process::start(
            {"/usr/bin/socat", "-b8192",
             "TCP4-LISTEN:" + std::to_string(port_) + ",bind=127.0.0.1,reuseaddr" + kSocketOptions,
             "TCP4:127.0.0.1:" + std::to_string(peer) + kSocketOptions});
    }
    std::uint16_t port() const override { return port_; }

private:
    std::uint16_t port_ = 0;
    std::unique_ptr<Process> process_;
};

std::unique_ptr<Path> makePath(int kind, std::uint16_t peer) {
    switch (kind) {
        case 0:
            return std::make_unique<Direct>(peer);
        case 1:
            return std::make_unique<Relay>(peer);
        default:
            return std::make_unique<Socat>(peer);
    }
}

const char* const kPathNames[] = {"direct", "relay", "socat"};

// Figures of the last run of each benchmark, for the summary.
std::map<std::string, double> figures;

void roundTrip(benchmark::State& state, int kind) {
    Peer peer(echo);
    const auto path = makePath(kind, peer.port());
    asio::io_context io;
    tcp::socket client = connectTo(io, path->port());
    std::array<std::uint8_t, kPing> ping{};
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = Clock::now();
        asio::write(client, asio::buffer(ping));
        asio::read(client, asio::buffer(ping));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1e6);
    }
    client.close();
    std::sort(samples.begin(), samples.end());
    const double p50 = samples[samples.size() / 2];
    const double p99 = samples[samples.size() * 99 / 100];
    state.counters["p50_us"] = p50;
    state.counters["p99_us"] = p99;
    figures[std::string("round trip p50 us ") + kPathNames[kind]] = p50;
    figures[std::string("round trip p99 us ") + kPathNames[kind]] = p99;
}

// Upload: client to server; download: server to client.
void bulk(benchmark::State& state, int kind, bool download) {
    Peer peer(download ? source : sink);
    const auto path = makePath(kind, peer.port());
    asio::io_context io;
    tcp::socket client = connectTo(io, path->port());
    std::vector<std::uint8_t> buffer(kBulk, 0xA5);
    std::uint8_t byte = 1;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (download) {
            asio::write(client, asio::buffer(&byte, 1));
            asio::read(client, asio::buffer(buffer));
        } else {
            asio::write(client, asio::buffer(buffer));
            asio::read(client, asio::buffer(&byte, 1));
        }
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(took);
        seconds += took;
    }
    client.close();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBulk));
    figures[std::string(download ? "download MiB/s " : "upload MiB/s ") + kPathNames[kind]] =
        static_cast<double>(state.iterations() * kBulk) / seconds / (1 << 20);
}

BENCHMARK_CAPTURE(roundTrip, direct, 0)->UseManualTime()->Iterations(20000);
BENCHMARK_CAPTURE(roundTrip, relay, 1)->UseManualTime()->Iterations(20000);
BENCHMARK_CAPTURE(roundTrip, socat, 2)->UseManualTime()->Iterations(20000);
BENCHMARK_CAPTURE(bulk, upload_direct, 0, false)->UseManualTime()->Iterations(8);
BENCHMARK_CAPTURE(bulk, upload_relay, 1, false)->UseManualTime()->Iterations(8);
BENCHMARK_CAPTURE(bulk, upload_socat, 2, false)->UseManualTime()->Iterations(8);
BENCHMARK_CAPTURE(bulk, download_direct, 0, true)->UseManualTime()->Iterations(8);
BENCHMARK_CAPTURE(bulk, download_relay, 1, true)->UseManualTime()->Iterations(8);
BENCHMARK_CAPTURE(bulk, download_socat, 2, true)->UseManualTime()->Iterations(8);

void printSummary() {
    std::printf("\n%-22s %12s %12s %12s %16s\n", "figure", "direct", "relay", "socat",
                "relay / socat");
    for (const char* figure :
         {"round trip p50 us ", "round trip p99 us ", "upload MiB/s ", "download MiB/s "}) {
        if (figures.count(std::string(figure) + "socat") == 0) {
            continue;  // filtered out
        }
        const auto at = [&](const char* path) { return figures[std::string(figure) + path]; };
        std::printf("%-22s %12.1f %12.1f %12.1f %16.2f\n", figure, at("direct"), at("relay"),
                    at("socat"), at("relay") / at("socat"));
    }
    std::printf("(round trips: lower is better; transfers: higher is better)\n");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
