#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "protocol/reader/Readers.h"
#include "protocol/writer/Writers.h"
#include "starter/codec/ByteBufferStream.h"

namespace com::kelto::protocol {
namespace {

using starter::ByteBufferStream;
using Bytes = std::vector<std::uint8_t>;
using enum FieldFlag;

const reader::BooleanReader booleanReader;
const reader::ByteReader byteReader;
const reader::ShortReader shortReader;
const reader::IntegerReader intReader;
const reader::LongReader longReader;
const reader::PointReader pointReader;
const reader::ByteArrayReader bytesReader;
const reader::StringReader stringReader;

const writer::BooleanWriter booleanWriter;
const writer::ByteWriter byteWriter;
const writer::ShortWriter shortWriter;
const writer::IntegerWriter intWriter;
const writer::LongWriter longWriter;
const writer::PointWriter pointWriter;
const writer::ByteArrayWriter bytesWriter;
const writer::StringWriter stringWriter;

// Points compare by value; everything else as the variant does.
bool same(const FieldValue& a, const FieldValue& b) {
    const auto* pa = std::get_if<PointRef>(&a);
    const auto* pb = std::get_if<PointRef>(&b);
    if (pa && pb)
        return **pa == **pb;
    return a == b;
}

struct Show {
    std::string operator()(std::monostate) const { return "no value"; }
    std::string operator()(bool v) const { return v ? "true" : "false"; }
    std::string operator()(const PointRef& p) const {
        return "cell(" + std::to_string(p->X) + "," + std::to_string(p->Y) + ")";
    }
    std::string operator()(const ByteArray& b) const {
        return "bytes[" + std::to_string(b.size()) + "]";
    }
    std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
    template <typename T>
    std::string operator()(T v) const {
        return std::to_string(v);
    }
};

std::string show(const FieldValue& value) {
    return std::visit(Show{}, value);
}

struct ReadCase {
    const char* name;
    const DelegateReader& reader;
    Bytes bytes;
    PacketFieldInfo info;
    FieldValue expected;
    int end;  // position afterwards
};

TEST(FieldReaders, ReadEveryFieldKind) {
    const std::vector<ReadCase> cases = {
        {"boolean 01", booleanReader, {1}, {0, 1}, true, 1},
        {"boolean 7F", booleanReader, {0x7F}, {0, 1}, true, 1},
        {"boolean 00", booleanReader, {0}, {0, 1}, false, 1},
        {"boolean 80", booleanReader, {0x80}, {0, 1}, false, 1},
        {"boolean FF", booleanReader, {0xFF}, {0, 1}, false, 1},
        {"byte FF", byteReader, {0xFF}, {0, 1}, std::int8_t{-1}, 1},
        {"byte with length 4 reads one byte", byteReader, {5, 6, 7, 8}, {0, 4}, std::int8_t{5}, 1},
        {"short FE FF", shortReader, {0xFE, 0xFF}, {0, 2}, std::int16_t{-2}, 2},
        {"unsigned short FE", shortReader, {0xFE, 0xFF}, {0, 2, Unsigned}, std::int16_t{254}, 1},
        {"int FF FF FF FF", intReader, {0xFF, 0xFF, 0xFF, 0xFF}, {0, 4}, -1, 4},
        {"int with length 1", intReader, {1, 0, 0, 0}, {0, 1}, 1, 4},
        {"int with length 6", intReader, {1, 0, 0, 0, 9, 9}, {0, 6}, 1, 4},
        {"unsigned int FF FF", intReader, {0xFF, 0xFF, 0xFF, 0xFF}, {0, 2, Unsigned}, 65535, 2},
        {"unsigned int with length 4",
         intReader,
         {0xFF, 0xFF, 0xFF, 0xFF},
         {0, 4, Unsigned},
         65535,
         2},
        {"long",
         longReader,
         {1, 0, 0, 0, 0, 0, 0, 0x80},
         {0, 8},
         static_cast<std::int64_t>(0x8000000000000001ULL),
         8},
        {"unsigned long FF FF FF FF",
         longReader,
         {0xFF, 0xFF, 0xFF, 0xFF, 7},
         {0, 4, Unsigned},
         std::int64_t{4294967295},
         4},
        {"read at the field's position", intReader, {9, 9, 2, 0, 0, 0}, {2, 4}, 2, 6},
        {"point 0 and 31", pointReader, {0, 0, 31, 0}, {0, 4}, Point::get(1, 1), 4},
        {"point 32 and 65535", pointReader, {32, 0, 0xFF, 0xFF}, {0, 4}, Point::get(2, 2048), 4},
        {"point 48 and 80", pointReader, {48, 0, 80, 0}, {0, 4}, Point::get(2, 3), 4},
        {"point reversed", pointReader, {48, 0, 80, 0}, {0, 4, Reverse}, Point::get(3, 2), 4},
        {"bytes from the length field",
         bytesReader,
         {1, 0, 10, 0, 1, 2, 3, 4, 5, 6},
         {2, 0},
         ByteArray{1, 2, 3, 4, 5, 6},
         10},
        {"bytes, length field 4", bytesReader, {1, 0, 4, 0, 1, 2}, {2, 0}, ByteArray{}, 4},
        {"bytes, length field 3", bytesReader, {1, 0, 3, 0, 1, 2}, {2, 0}, ByteArray{}, 4},
        {"bytes, length field 0x8000",
         bytesReader,
         {1, 0, 0x00, 0x80, 1, 2},
         {2, 0},
         ByteArray{},
         4},
        {"bytes, fixed length", bytesReader, {1, 0, 7, 8, 9}, {2, 2}, ByteArray{7, 8}, 4},
        {"bytes, one byte left", bytesReader, {1, 0, 7}, {2, 1}, std::monostate{}, 2},
        {"bytes, raw", bytesReader, {1, 0, 7, 8, 9}, {3, 0, Raw}, ByteArray{8, 9}, 5},
        {"bytes, raw at the end", bytesReader, {1, 0, 7}, {3, 0, Raw}, ByteArray{}, 3},
        {"bytes, negative length", bytesReader, {1, 0, 7, 8}, {2, -3}, ByteArray{}, 2},
        {"fixed text ended early",
         stringReader,
         {0x61, 0x62, 0, 0x63, 0x64},
         {0, 5},
         std::string("ab"),
         3},
        {"fixed text without 0",
         stringReader,
         {0x61, 0x62, 0x63, 0x64, 0x65, 0},
         {0, 5},
         std::string("abcde"),
         5},
        {"fixed text, empty", stringReader, {0, 0x62}, {0, 5}, std::string(), 1},
        {"terminated text", stringReader, {0x68, 0x69, 0, 0x6A}, {0, 0}, std::string("hi"), 3},
        {"malformed UTF-8", stringReader, {0xC3, 0}, {0, 0}, std::string("\xEF\xBF\xBD"), 2},
        {"cut-short character before plain text",
         stringReader,
         {0xE4, 0xB8, 0x41, 0},
         {0, 0},
         std::string("\xEF\xBF\xBD"
                     "A"),
         4},
        {"Chinese text", stringReader, {0xE4, 0xB8, 0xAD, 0}, {0, 0}, std::string("中"), 4},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = c.bytes;
        ByteBufferStream stream(bytes);
        const FieldValue value = c.reader.read(stream, c.info);
        EXPECT_TRUE(same(value, c.expected)) << show(value) << " instead of " << show(c.expected);
        EXPECT_EQ(stream.readerIndex(), c.end);
    }
}

TEST(FieldReaders, ReportTheStreamsFailures) {
    struct Case {
        const char* name;
        const DelegateReader& reader;
        Bytes bytes;
        PacketFieldInfo info;
        std::function<void(const std::function<void()>&)> expectFailure;
        int end;
    };
    const auto underflow = [](const std::function<void()>& f) {
        EXPECT_THROW(f(), UnderflowError);
    };
    const auto position = [](const std::function<void()>& f) {
        EXPECT_THROW(f(), InvalidPositionError);
    };
    const std::vector<Case> cases = {
        {"int with three bytes", intReader, {1, 2, 3}, {0, 4}, underflow, 0},
        {"bytes, two left of four", bytesReader, {1, 0, 7, 8}, {2, 4}, underflow, 2},
        {"bytes, three left of four", bytesReader, {1, 0, 7, 8, 9}, {2, 4}, underflow, 2},
        {"bytes, prefix past the end", bytesReader, {1, 0, 9, 0, 1}, {2, 0}, underflow, 4},
        {"terminated text without 0", stringReader, {0x61, 0x62}, {0, 0}, underflow, 2},
        {"fixed text cut by the end", stringReader, {0x61, 0x62}, {0, 5}, underflow, 2},
        {"position past the end", intReader, {1, 2, 3}, {4, 4}, position, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = c.bytes;
        ByteBufferStream stream(bytes);
        c.expectFailure([&] { c.reader.read(stream, c.info); });
        EXPECT_EQ(stream.readerIndex(), c.end);
    }
}

TEST(FieldReaders, TextAtPositionZeroFollowsThePreviousText) {
    Bytes bytes(20, 0xEE);
    for (std::uint8_t b : {0x68, 0x69, 0, 0x79, 0x6F, 0})
        bytes.push_back(b);
    ByteBufferStream stream(bytes);
    EXPECT_EQ(std::get<std::string>(stringReader.read(stream, {20, 0})), "hi");
    EXPECT_EQ(stream.readerIndex(), 23);
    EXPECT_EQ(std::get<std::string>(stringReader.read(stream, {0, 0})), "yo");
    EXPECT_EQ(stream.readerIndex(), 26);
}

TEST(PointCodec, EveryWireValueAndEveryCellRoundTrip) {
    for (int v = 0; v <= 65535; ++v) {
        ASSERT_EQ(reader::PointReader::toMatrix(static_cast<std::uint16_t>(v)), v / 32 + 1) << v;
    }
    for (int c = 1; c <= 2048; ++c) {
        ASSERT_EQ(reader::PointReader::toMatrix(writer::PointWriter::fromMatrix(c)), c) << c;
    }
    EXPECT_EQ(writer::PointWriter::fromMatrix(0), 0xFFF0);
}

struct WriteCase {
    const char* name;
    const DelegateWriter& writer;
    PacketFieldInfo info;
    FieldValue value;
    Bytes expected;  // the first bytes of a buffer that started as EE EE ...
    int end;
};

TEST(FieldWriters, WriteEveryFieldKind) {
    const std::vector<WriteCase> cases = {
        {"boolean true", booleanWriter, {2, 1}, true, {0xEE, 0xEE, 1, 0xEE}, 3},
        {"boolean false", booleanWriter, {2, 1}, false, {0xEE, 0xEE, 0, 0xEE}, 3},
        {"byte", byteWriter, {0, 1}, std::int8_t{-2}, {0xFE, 0xEE}, 1},
        {"short", shortWriter, {0, 2}, std::int16_t{0x1234}, {0x34, 0x12, 0xEE}, 2},
        {"unsigned short 300", shortWriter, {0, 2, Unsigned}, std::int16_t{300}, {0x2C, 0xEE}, 1},
        {"int -1", intWriter, {0, 4}, -1, {0xFF, 0xFF, 0xFF, 0xFF, 0xEE}, 4},
        {"unsigned int 70000", intWriter, {0, 4, Unsigned}, 70000, {0x70, 0x11, 0xEE}, 2},
        {"long",
         longWriter,
         {0, 8},
         std::int64_t{0x0102030405060708},
         {8, 7, 6, 5, 4, 3, 2, 1, 0xEE},
         8},
        {"unsigned long 2^32 + 1",
         longWriter,
         {0, 4, Unsigned},
         std::int64_t{4294967297},
         {1, 0, 0, 0, 0xEE},
         4},
        {"point", pointWriter, {2, 4}, Point::get(2, 3), {0xEE, 0xEE, 0x30, 0, 0x50, 0, 0xEE}, 6},
        {"point reversed",
         pointWriter,
         {2, 4, Reverse},
         Point::get(2, 3),
         {0xEE, 0xEE, 0x50, 0, 0x30, 0, 0xEE},
         6},
        {"point cell 0",
         pointWriter,
         {0, 4},
         std::make_shared<const Point>(0, 0),
         {0xF0, 0xFF, 0xF0, 0xFF, 0xEE},
         4},
        {"point without value", pointWriter, {2, 4}, std::monostate{}, {0xEE, 0xEE, 0xEE}, 0},
        {"bytes longer than declared",
         bytesWriter,
         {1, 4},
         ByteArray{1, 2, 3, 4, 5, 6},
         {0xEE, 1, 2, 3, 4, 5, 6, 0xEE},
         7},
        {"bytes without value", bytesWriter, {1, 4}, std::monostate{}, {0xEE, 0xEE}, 0},
        {"terminated text", stringWriter, {0, 0}, std::string("ab"), {0x61, 0x62, 0, 0xEE}, 3},
        {"fixed text shorter than its field",
         stringWriter,
         {0, 5},
         std::string("ab"),
         {0x61, 0x62, 0xEE, 0xEE},
         2},
        {"empty terminated text", stringWriter, {0, 0}, std::string(), {0, 0xEE}, 1},
        {"empty fixed text", stringWriter, {0, 5}, std::string(), {0xEE}, 0},
        {"text without value", stringWriter, {3, 0}, std::monostate{}, {0xEE, 0xEE, 0xEE, 0xEE}, 0},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes(16, 0xEE);
        ByteBufferStream stream(bytes);
        c.writer.write(stream, c.info, c.value);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(c.expected.size())),
                  c.expected);
        EXPECT_EQ(stream.readerIndex(), c.end);
    }
}

TEST(FieldWriters, RejectAValueOfAnotherKindBeforeMoving) {
    const std::vector<std::pair<const DelegateWriter*, FieldValue>> cases = {
        {&booleanWriter, 1},
        {&byteWriter, true},
        {&shortWriter, 1},
        {&intWriter, std::int16_t{1}},
        {&longWriter, 1},
        {&pointWriter, 1},
        {&bytesWriter, std::string("x")},
        {&stringWriter, ByteArray{}},
    };
    for (const auto& [writer, value] : cases) {
        Bytes bytes(16, 0xEE);
        ByteBufferStream stream(bytes);
        stream.writerIndex(1);
        EXPECT_THROW(writer->write(stream, {5, 4}, value), FieldTypeError);
        EXPECT_EQ(stream.readerIndex(), 1);
        EXPECT_EQ(bytes, Bytes(16, 0xEE));
    }
}

TEST(FieldWriters, PlainWritersFailWithoutAValueAfterMoving) {
    for (const DelegateWriter* writer : std::initializer_list<const DelegateWriter*>{
             &booleanWriter, &byteWriter, &shortWriter, &intWriter, &longWriter}) {
        Bytes bytes(16, 0xEE);
        ByteBufferStream stream(bytes);
        EXPECT_THROW(writer->write(stream, {5, 4}, std::monostate{}), MissingValueError);
        EXPECT_EQ(stream.readerIndex(), 5);
        EXPECT_EQ(bytes, Bytes(16, 0xEE));
    }
}

TEST(FieldWriters, TextReachingPastTheWorkBufferFailsWhole) {
    struct Case {
        const char* name;
        int length;        // of the field at 10
        std::size_t fits;  // the longest text that fits
    };
    for (const Case c : {Case{"fixed", 118, 118}, Case{"ending in 00", 0, 117}}) {
        auto stream = ByteBufferStream::zeroed(128);
        EXPECT_THROW(stringWriter.write(stream, {10, c.length}, std::string(c.fits + 1, 'x')),
                     OverflowError)
            << c.name;
        EXPECT_EQ(stream.readerIndex(), 10) << c.name;
        Bytes all(128);
        stream.readerIndex(0);
        stream.readBytes(all, 0, 128);
        EXPECT_EQ(all, Bytes(128, 0)) << c.name << ": nothing of the field is left behind";

        stream.readerIndex(0);
        stringWriter.write(stream, {10, c.length}, std::string(c.fits, 'x'));
        EXPECT_EQ(stream.readerIndex(), 128) << c.name;
    }
}

TEST(FieldWriters, PositionPastTheWorkBufferFails) {
    auto stream = ByteBufferStream::zeroed(128);
    EXPECT_THROW(intWriter.write(stream, {129, 4}, 1), InvalidPositionError);
    EXPECT_THROW(pointWriter.write(stream, {200, 4}, Point::get(1, 1)), InvalidPositionError);
    EXPECT_EQ(stream.readerIndex(), 0);
}

TEST(FieldCodecs, DeclareTheObjectFormOfTheirType) {
    const std::vector<std::tuple<const DelegateReader*, const DelegateWriter*, ValueKind>> pairs = {
        {&booleanReader, &booleanWriter, ValueKind::Boolean},
        {&byteReader, &byteWriter, ValueKind::Byte},
        {&shortReader, &shortWriter, ValueKind::Short},
        {&intReader, &intWriter, ValueKind::Integer},
        {&longReader, &longWriter, ValueKind::Long},
        {&pointReader, &pointWriter, ValueKind::Point},
        {&bytesReader, &bytesWriter, ValueKind::ByteArray},
        {&stringReader, &stringWriter, ValueKind::String},
    };
    for (const auto& [reader, writer, kind] : pairs) {
        EXPECT_EQ(reader->valueType(), ValueType::object(kind));
        EXPECT_EQ(writer->valueType(), ValueType::object(kind));
    }
}

}  // namespace
}  // namespace com::kelto::protocol
