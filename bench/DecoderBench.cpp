// The server decoder against framing alone, over the codec benchmark's server stream: decoding
// through PacketDecoder::process in relay-sized chunks (remainders, listener calls) and framing
// with GamePacket::parse over the whole stream with the same wanted set. Prints MB/s, packets/s
// and the decoder's time as a multiple of framing's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "bench/ServerStream.h"
#include "protocol/GamePacket.h"
#include "protocol/packet4server/Packets.h"
#include "starter/codec/ByteBufferStream.h"
#include "starter/codec/ByteBufferStreamFactory.h"
#include "starter/relay/PacketDecoder.h"

namespace {

using namespace com::kelto;
using namespace com::kelto::protocol::packet4server;

// The types the assistant listens to.
const protocol::PacketTypeSet wanted{&登陆网关::返回角色列表::keltoType,
                                     &基本功能::同步角色数据::keltoType,
                                     &基本功能::角色创建成功::keltoType};

struct Stream {
    std::vector<std::uint8_t> bytes;
    std::int64_t packets = 0;
    std::int64_t decoded = 0;  // of them, of a wanted type
};

const Stream& serverStream() {
    static const Stream stream = [] {
        Stream s{kelto::bench::serverStream(1 << 20)};
        starter::ByteBufferStream framing(s.bytes);
        while (const auto packet = protocol::GamePacket::parse(
                   framing, starter::ByteBufferStreamFactory::INSTANCE, false, &wanted)) {
            ++s.packets;
            s.decoded += packet != protocol::GamePacket::SKIP ? 1 : 0;
        }
        return s;
    }();
    return stream;
}

void setFigures(benchmark::State& state) {
    const Stream& stream = serverStream();
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.bytes.size()));
    state.SetItemsProcessed(state.iterations() * stream.packets);
}

void frame(benchmark::State& state) {
    std::vector<std::uint8_t> bytes = serverStream().bytes;
    const auto& factory = starter::ByteBufferStreamFactory::INSTANCE.get();
    for (auto _ : state) {
        starter::ByteBufferStream stream(bytes);
        while (const auto packet = protocol::GamePacket::parse(stream, factory, false, &wanted)) {
            benchmark::DoNotOptimize(packet.get());
        }
    }
    setFigures(state);
}

template <typename Packet>
class CountingListener final : public starter::PacketListenerOf<Packet> {
public:
    explicit CountingListener(std::int64_t& count) : count_(count) {}

private:
    void handle(const Packet&) override { ++count_; }
    std::int64_t& count_;
};

// Chunk ends: every `size` bytes, or random sizes of 1 to 8192 bytes when `size` is 0.
std::vector<std::size_t> chunkEnds(std::size_t total, std::size_t size) {
    std::mt19937 random(3);
    std::uniform_int_distribution<std::size_t> randomSize(1, 8192);
    std::vector<std::size_t> ends;
    for (std::size_t at = 0; at < total;) {
        at = std::min(total, at + (size > 0 ? size : randomSize(random)));
        ends.push_back(at);
    }
    return ends;
}

void decode(benchmark::State& state, std::size_t chunkSize) {
    // The relay hands the decoder a copy of each chunk; making the copies is the relay's cost.
    std::vector<std::uint8_t> bytes = serverStream().bytes;
    const std::vector<std::size_t> ends = chunkEnds(bytes.size(), chunkSize);
    std::int64_t delivered = 0;
    for (auto _ : state) {
        starter::PacketDecoder decoder("Tunnel Server Decoder", false);
        decoder.addPacketListener(
            std::make_shared<CountingListener<基本功能::同步角色数据>>(delivered));
        decoder.addPacketListener(
            std::make_shared<CountingListener<基本功能::角色创建成功>>(delivered));
        decoder.addPacketListener(
            std::make_shared<CountingListener<登陆网关::返回角色列表>>(delivered));
        std::size_t from = 0;
        for (std::size_t end : ends) {
            decoder.process(std::span(bytes).subspan(from, end - from));
            from = end;
        }
    }
    benchmark::DoNotOptimize(delivered);
    setFigures(state);
}

constexpr const char* FRAMING = "frame/GamePacket::parse, whole stream";

// The console's lines, then a summary of every benchmark against framing alone.
class SummaryReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                secondsPerPass_[run.benchmark_name()] =
                    run.real_accumulated_time / static_cast<double>(run.iterations);
            }
        }
    }

    void printSummary() const {
        const auto framing = secondsPerPass_.find(FRAMING);
        if (framing == secondsPerPass_.end()) {
            return;
        }
        const Stream& stream = serverStream();
        std::printf("\nserver stream: %zu bytes, %lld packets, %lld of a listened type\n",
                    stream.bytes.size(), static_cast<long long>(stream.packets),
                    static_cast<long long>(stream.decoded));
        std::printf("%-52s %10s %14s %12s\n", "", "MB/s", "packets/s", "x framing");
        for (const auto& [name, seconds] : secondsPerPass_) {
            std::printf("%-52s %10.1f %14.0f %12.2f\n", name.c_str(),
                        static_cast<double>(stream.bytes.size()) / seconds / 1e6,
                        static_cast<double>(stream.packets) / seconds, seconds / framing->second);
        }
    }

private:
    std::map<std::string, double> secondsPerPass_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark(FRAMING, frame);
    benchmark::RegisterBenchmark("decode/PacketDecoder::process, 8192-byte chunks", decode, 8192);
    benchmark::RegisterBenchmark("decode/PacketDecoder::process, 1..8192-byte chunks", decode, 0);
    benchmark::RegisterBenchmark("decode/PacketDecoder::process, 1460-byte chunks", decode, 1460);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
