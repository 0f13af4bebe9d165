#include "protocol/Catalogue.h"

#include <string>
#include <unordered_map>

#include "protocol/reader/Readers.h"
#include "protocol/writer/Writers.h"

namespace com::kelto::protocol {
namespace {

template <typename Reader>
std::unique_ptr<DelegateReader> newReader() {
    return std::make_unique<Reader>();
}

template <typename Writer>
std::unique_ptr<DelegateWriter> newWriter() {
    return std::make_unique<Writer>();
}

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const {
        return std::hash<std::string_view>{}(name);
    }
};

using NameTable = std::unordered_map<std::string, TypeEntry, NameHash, std::equal_to<>>;

NameTable makeNameTable() {
    NameTable table;
    const auto reader = [&](std::string_view name, auto make) {
        table[std::string(name)].newReader = make;
    };
    const auto writer = [&](std::string_view name, auto make) {
        table[std::string(name)].newWriter = make;
    };
    reader("com.kelto.protocol.reader.BooleanReader", &newReader<reader::BooleanReader>);
    reader("com.kelto.protocol.reader.ByteReader", &newReader<reader::ByteReader>);
    reader("com.kelto.protocol.reader.ShortReader", &newReader<reader::ShortReader>);
    reader("com.kelto.protocol.reader.IntegerReader", &newReader<reader::IntegerReader>);
    reader("com.kelto.protocol.reader.LongReader", &newReader<reader::LongReader>);
    reader("com.kelto.protocol.reader.PointReader", &newReader<reader::PointReader>);
    reader("com.kelto.protocol.reader.ByteArrayReader", &newReader<reader::ByteArrayReader>);
    reader("com.kelto.protocol.reader.StringReader", &newReader<reader::StringReader>);
    writer("com.kelto.protocol.writer.BooleanWriter", &newWriter<writer::BooleanWriter>);
    writer("com.kelto.protocol.writer.ByteWriter", &newWriter<writer::ByteWriter>);
    writer("com.kelto.protocol.writer.ShortWriter", &newWriter<writer::ShortWriter>);
    writer("com.kelto.protocol.writer.IntegerWriter", &newWriter<writer::IntegerWriter>);
    writer("com.kelto.protocol.writer.LongWriter", &newWriter<writer::LongWriter>);
    writer("com.kelto.protocol.writer.PointWriter", &newWriter<writer::PointWriter>);
    writer("com.kelto.protocol.writer.ByteArrayWriter", &newWriter<writer::ByteArrayWriter>);
    writer("com.kelto.protocol.writer.StringWriter", &newWriter<writer::StringWriter>);
    for (const auto* types : {&clientPacketTypes(), &serverPacketTypes()}) {
        for (const PacketType* type : *types) {
            table[type->qualifiedName()].packet = type;
        }
    }
    return table;
}

}  // namespace

const TypeEntry* findBuiltInType(std::string_view qualifiedName) {
    static const NameTable table = makeNameTable();
    const auto it = table.find(qualifiedName);
    return it == table.end() ? nullptr : &it->second;
}

}  // namespace com::kelto::protocol
