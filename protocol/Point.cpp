#include "protocol/Point.h"

#include <array>
#include <atomic>

#include "protocol/Truncate.h"

namespace com::kelto::protocol {
namespace {

using Slot = std::atomic<const Point*>;

// One row of the shared table, set aside when the first cell of its column is asked for,
// so the 9 million slots cost nothing until they are used.
struct Row {
    std::array<Slot, Point::CACHE_SIZE> cells{};
};

constinit std::array<std::atomic<Row*>, Point::CACHE_SIZE> rows{};

// Publishes `fresh` into an empty slot, or drops it for the instance another thread put there
// first.
template <typename T>
T* publish(std::atomic<T*>& slot, T* fresh) {
    T* expected = nullptr;
    if (slot.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) {
        return fresh;
    }
    delete fresh;
    return expected;
}

}  // namespace

PointRef Point::get(std::int32_t x, std::int32_t y) {
    if (x < 0 || x >= CACHE_SIZE || y < 1 || y >= CACHE_SIZE) {
        return std::make_shared<const Point>(x, y);
    }
    Row* row = rows[x].load(std::memory_order_acquire);
    if (row == nullptr) {
        row = publish(rows[x], new Row);
    }
    const Point* cell = row->cells[y].load(std::memory_order_acquire);
    if (cell == nullptr) {
        cell = publish<const Point>(row->cells[y], new Point(x, y));
    }
    return PointRef(PointRef(), cell);
}

PointRef Point::toPlayerPoint(const Point& p) {
    // The two factors are the single-precision values nearest 0.000976562 and 0.707107;
    // the order of the operations decides the last bits of the results.
    constexpr double k = static_cast<double>(0.000976562f);
    constexpr double c = static_cast<double>(0.707107f);
    const double a = (p.X - 0.5) * 32.0;
    const double b = (p.Y - 0.5) * 32.0;
    const double s = (((a + b) * 4096.0 - 134217728.0) * k) * c;
    const std::int32_t u = truncateToInt32(s / 100.0);
    const double t = ((b * 4096.0 * 2.0) * k) * c;
    const std::int32_t v = truncateToInt32((t - s) / 100.0);
    return get(u, v);
}

std::int32_t Point::hashCode() const {
    const auto wrapped =
        31u * (31u + static_cast<std::uint32_t>(X)) + static_cast<std::uint32_t>(Y);
    return static_cast<std::int32_t>(wrapped);
}

std::string Point::toString() const {
    const PointRef shown = toPlayerPoint(*this);
    return "(" + std::to_string(shown->X) + "," + std::to_string(shown->Y) + ")";
}

}  // namespace com::kelto::protocol
