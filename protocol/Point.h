#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace com::kelto::protocol {

class Point;

// Points are shared and immutable. A cell from the shared table is handed out without
// ownership (the table keeps it for the whole run), so copying one allocates nothing.
using PointRef = std::shared_ptr<const Point>;

// A map cell, measured in cells.
class Point {
public:
    static constexpr int CACHE_SIZE = 3000;

    const std::int32_t X;
    const std::int32_t Y;

    Point(std::int32_t x, std::int32_t y) : X(x), Y(y) {}

    // The shared instance for 0 <= x < 3000 and 1 <= y < 3000 (made on first request);
    // a new instance for any other cell. Never fails, any thread.
    static PointRef get(std::int32_t x, std::int32_t y);

    // The coordinates shown to the player for cell `p`, through get().
    static PointRef toPlayerPoint(const Point& p);

    // Same instance, or both coordinates equal; false for no point.
    bool equals(const Point* other) const { return other == this || (other && *this == *other); }
    bool operator==(const Point& other) const { return X == other.X && Y == other.Y; }

    // 31 * (31 + X) + Y in wrapping 32-bit arithmetic.
    std::int32_t hashCode() const;

    // "(%d,%d)" of the player's coordinates of this cell.
    std::string toString() const;
};

}  // namespace com::kelto::protocol
