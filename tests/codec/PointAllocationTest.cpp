// Its own program: it replaces the global allocation functions to count allocations.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "protocol/reader/Readers.h"
#include "starter/codec/ByteBufferStream.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace com::kelto::protocol {
namespace {

TEST(PointAllocation, DecodingASeenCellAllocatesNothing) {
    // Wire 48, 80 is the cell (2, 3); 65535 is the last cell, 2048.
    std::vector<std::uint8_t> bytes{0, 0, 48, 0, 80, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    const reader::PointReader reader;
    const PacketFieldInfo first(2, 4);
    const PacketFieldInfo last(6, 4);
    {
        starter::ByteBufferStream warmUp(bytes);
        reader.read(warmUp, first);
        reader.read(warmUp, last);
    }
    const long before = allocations.load();
    for (int i = 0; i < 1000; ++i) {
        starter::ByteBufferStream stream(bytes);
        const FieldValue a = reader.read(stream, first);
        const FieldValue b = reader.read(stream, last);
        ASSERT_EQ(std::get<PointRef>(a)->X, 2);
        ASSERT_EQ(std::get<PointRef>(b)->Y, 2048);
    }
    EXPECT_EQ(allocations.load() - before, 0);
}

TEST(PointAllocation, TheTableCostsNothingUntilAColumnIsUsed) {
    const long before = allocations.load();
    Point::get(2998, 5);  // first use of column 2998: one row, one cell
    EXPECT_EQ(allocations.load() - before, 2);
    Point::get(2998, 6);  // the row is there: one cell
    EXPECT_EQ(allocations.load() - before, 3);
}

}  // namespace
}  // namespace com::kelto::protocol
