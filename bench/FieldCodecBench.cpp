// Reads and writes one field of each type through its codec, as the codec does per field.
#include <benchmark/benchmark.h>

#include <string>

#include "protocol/reader/Readers.h"
#include "protocol/writer/Writers.h"
#include "starter/codec/ByteBufferStream.h"

namespace {

using namespace com::kelto::protocol;
using com::kelto::starter::ByteBufferStream;

template <typename Reader>
void readField(benchmark::State& state, PacketFieldInfo info, std::vector<std::uint8_t> bytes) {
    const Reader reader;
    for (auto _ : state) {
        ByteBufferStream stream(bytes);
        benchmark::DoNotOptimize(reader.read(stream, info));
    }
    state.SetItemsProcessed(state.iterations());
}

template <typename Writer>
void writeField(benchmark::State& state, PacketFieldInfo info, FieldValue value) {
    const Writer writer;
    auto stream = ByteBufferStream::zeroed(128);
    for (auto _ : state) {
        stream.writerIndex(0);
        writer.write(stream, info, value);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

std::vector<std::uint8_t> packet(std::size_t size, std::uint8_t fill = 0x41) {
    std::vector<std::uint8_t> bytes(size, fill);
    bytes.back() = 0;
    return bytes;
}

const bool registered = [] {
    const std::string text118(118, 'a');
    benchmark::RegisterBenchmark("read/boolean", readField<reader::BooleanReader>,
                                 PacketFieldInfo{2, 1}, packet(8));
    benchmark::RegisterBenchmark("read/byte", readField<reader::ByteReader>, PacketFieldInfo{2, 1},
                                 packet(8));
    benchmark::RegisterBenchmark("read/short", readField<reader::ShortReader>,
                                 PacketFieldInfo{2, 2}, packet(8));
    benchmark::RegisterBenchmark("read/int", readField<reader::IntegerReader>,
                                 PacketFieldInfo{2, 4}, packet(8));
    benchmark::RegisterBenchmark("read/int_unsigned", readField<reader::IntegerReader>,
                                 PacketFieldInfo{2, 2, FieldFlag::Unsigned}, packet(8));
    benchmark::RegisterBenchmark("read/long", readField<reader::LongReader>, PacketFieldInfo{2, 8},
                                 packet(16));
    benchmark::RegisterBenchmark("read/Point", readField<reader::PointReader>,
                                 PacketFieldInfo{2, 4}, packet(8, 0x20));
    benchmark::RegisterBenchmark("read/bytes_846", readField<reader::ByteArrayReader>,
                                 PacketFieldInfo{2, 846}, packet(849));
    benchmark::RegisterBenchmark("read/String_118", readField<reader::StringReader>,
                                 PacketFieldInfo{10, 118}, packet(128));
    benchmark::RegisterBenchmark("read/String_nul", readField<reader::StringReader>,
                                 PacketFieldInfo{4, 0}, packet(40));
    benchmark::RegisterBenchmark("write/boolean", writeField<writer::BooleanWriter>,
                                 PacketFieldInfo{2, 1}, true);
    benchmark::RegisterBenchmark("write/byte", writeField<writer::ByteWriter>,
                                 PacketFieldInfo{2, 1}, std::int8_t{7});
    benchmark::RegisterBenchmark("write/short", writeField<writer::ShortWriter>,
                                 PacketFieldInfo{2, 2}, std::int16_t{7});
    benchmark::RegisterBenchmark("write/int", writeField<writer::IntegerWriter>,
                                 PacketFieldInfo{2, 4}, std::int32_t{7});
    benchmark::RegisterBenchmark("write/long", writeField<writer::LongWriter>,
                                 PacketFieldInfo{2, 8}, std::int64_t{7});
    benchmark::RegisterBenchmark("write/Point", writeField<writer::PointWriter>,
                                 PacketFieldInfo{2, 4}, Point::get(100, 200));
    benchmark::RegisterBenchmark("write/bytes_64", writeField<writer::ByteArrayWriter>,
                                 PacketFieldInfo{2, 64}, ByteArray(64, 1));
    benchmark::RegisterBenchmark("write/String_118", writeField<writer::StringWriter>,
                                 PacketFieldInfo{10, 118}, text118);
    return true;
}();

}  // namespace
