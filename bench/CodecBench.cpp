// Framing a server stream against a bare loop, decoding and encoding single packets, and
// making the registry. Prints the framing cost per packet relative to the bare loop.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <map>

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

// Keeps each run's time per item so the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto items = run.counters.find("items_per_second");
            if (items != run.counters.end() && items->second.value > 0) {
                nsPerItem_[run.benchmark_name()] = 1e9 / items->second.value;
            }
        }
    }
    double nsPerItem(const std::string& prefix) const {
        for (const auto& [name, ns] : nsPerItem_) {
            if (name.rfind(prefix, 0) == 0)
                return ns;
        }
        return 0;
    }

private:
    std::map<std::string, double> nsPerItem_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double framing = reporter.nsPerItem("framing/server stream");
    const double bare = reporter.nsPerItem("framing/bare loop");
    if (framing > 0 && bare > 0) {
        std::printf(
            "\nframing %.1f ns per packet, bare loop %.1f ns per packet: %.2fx (budget 3x)\n",
            framing, bare, framing / bare);
    }
    benchmark::Shutdown();
    return 0;
}
