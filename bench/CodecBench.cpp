// Framing a server stream against a bare loop, decoding and encoding single packets, and
// making the registry. Prints the framing cost per packet beside the bare loop's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/ServerStream.h"
#include "protocol/packet4client/Packets.h"
#include "protocol/packet4server/Packets.h"
#include "starter/codec/ByteBufferStream.h"
#include "starter/codec/ByteBufferStreamFactory.h"

namespace {

using namespace com::kelto::protocol;
using com::kelto::starter::ByteBufferStream;
using com::kelto::starter::ByteBufferStreamFactory;

const std::vector<std::uint8_t>& stream() {
    static const std::vector<std::uint8_t> bytes = kelto::bench::serverStream(1 << 20);
    return bytes;
}

const PacketTypeSet listened{&packet4server::基本功能::同步角色数据::keltoType,
                             &packet4server::登陆网关::返回角色列表::keltoType,
                             &packet4server::基本功能::角色创建成功::keltoType};

void frame(benchmark::State& state) {
    std::vector<std::uint8_t> bytes = stream();
    const auto& factory = ByteBufferStreamFactory::INSTANCE.get();
    std::int64_t packets = 0;
    for (auto _ : state) {
        ByteBufferStream s(bytes);
        while (const auto packet = GamePacket::parse(s, factory, false, &listened)) {
            benchmark::DoNotOptimize(packet.get());
            ++packets;
        }
    }
    state.SetItemsProcessed(packets);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// Reads each packet's number and length through the same stream and steps over it.
void bareLoop(benchmark::State& state) {
    std::vector<std::uint8_t> bytes = stream();
    std::array<int, 65536> lengths{};
    for (const PacketType* type : serverPacketTypes()) {
        lengths[static_cast<std::size_t>(type->info->packetNo)] = type->info->length;
    }
    std::int64_t packets = 0;
    for (auto _ : state) {
        ByteBufferStream s(bytes);
        while (s.readableBytes() >= 2) {
            const int start = s.readerIndex();
            int length = lengths[static_cast<std::uint16_t>(s.readShort())];
            if (length == 0)
                length = static_cast<std::uint16_t>(s.readShort());
            s.readerIndex(start + length);
            ++packets;
        }
    }
    state.SetItemsProcessed(packets);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void decodeRoleData(benchmark::State& state) {
    packet4server::基本功能::同步角色数据 roleData;
    std::vector<std::uint8_t> bytes(176);
    bytes[0] = 12;
    const auto& factory = ByteBufferStreamFactory::INSTANCE.get();
    for (auto _ : state) {
        ByteBufferStream s(bytes);
        benchmark::DoNotOptimize(GamePacket::parse(s, factory, false, &listened));
    }
    state.SetItemsProcessed(state.iterations());
}

void encodeSettings(benchmark::State& state) {
    packet4client::外置扩展::激活扩展设置 settings;
    settings.通用配置 = 0x3FF;
    settings.职业配置 = 0x7;
    settings.额外数据 = "骷髅,神兽";
    const auto& factory = ByteBufferStreamFactory::INSTANCE.get();
    for (auto _ : state) {
        benchmark::DoNotOptimize(settings.pack(factory));
    }
    state.SetItemsProcessed(state.iterations());
}

void makeRegistry(benchmark::State& state) {
    for (auto _ : state) {
        const ByteBufferStreamFactory registry(&ByteBufferStreamFactory::builtInResource,
                                               &findBuiltInType);
        benchmark::DoNotOptimize(&registry);
    }
}

BENCHMARK(frame)->Name("framing/server stream, 3 types wanted");
BENCHMARK(bareLoop)->Name("framing/bare loop: number, length, step");
BENCHMARK(decodeRoleData)->Name("decode/同步角色数据 176 bytes");
BENCHMARK(encodeSettings)->Name("encode/激活扩展设置 128 bytes");
BENCHMARK(makeRegistry)->Name("registry/creation")->Unit(benchmark::kMillisecond);

// Keeps each repetition's time per item, so the framing figure can be printed at the end from
// the repetitions themselves, not from the aggregate rows (mean, stddev, ...) that come with
// --benchmark_repetitions. With --benchmark_report_aggregates_only only the median row is there.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto items = run.counters.find("items_per_second");
            if (run.error_occurred || items == run.counters.end() || items->second.value <= 0) {
                continue;
            }
            const double ns = 1e9 / items->second.value;
            if (run.run_type == Run::RT_Iteration) {
                repetitions_[run.run_name.function_name].push_back(ns);
            } else if (run.aggregate_name == "median") {
                medians_[run.run_name.function_name] = ns;
            }
        }
    }

    // Nanoseconds per item of the benchmark `name`: median, lowest, highest; empty when it did
    // not run.
    std::vector<double> nsPerItem(const std::string& name) const {
        if (const auto found = repetitions_.find(name); found != repetitions_.end()) {
            std::vector<double> ns = found->second;
            std::sort(ns.begin(), ns.end());
            const std::size_t half = ns.size() / 2;
            const double median = ns.size() % 2 == 1 ? ns[half] : (ns[half - 1] + ns[half]) / 2;
            return {median, ns.front(), ns.back()};
        }
        if (const auto found = medians_.find(name); found != medians_.end()) {
            return {found->second, found->second, found->second};
        }
        return {};
    }

private:
    std::map<std::string, std::vector<double>> repetitions_;
    std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto framing = reporter.nsPerItem("framing/server stream, 3 types wanted");
    const auto bare = reporter.nsPerItem("framing/bare loop: number, length, step");
    if (!framing.empty() && !bare.empty()) {
        std::printf(
            "\nframing %.1f ns per packet [%.1f-%.1f], bare loop %.1f ns per packet [%.1f-%.1f]: "
            "framing takes %.2fx the bare loop (medians over the repetitions [lowest-highest])\n",
            framing[0], framing[1], framing[2], bare[0], bare[1], bare[2], framing[0] / bare[0]);
    }
    benchmark::Shutdown();
    return 0;
}
