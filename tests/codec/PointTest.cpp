#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "protocol/Point.h"

namespace com::kelto::protocol {
namespace {

TEST(Point, CellsInTheTableAreSharedOthersAreNew) {
    struct Case {
        int x, y;
        bool shared;
    };
    for (const Case c :
         {Case{7, 9, true}, Case{0, 1, true}, Case{2999, 2999, true}, Case{7, 0, false},
          Case{3000, 5, false}, Case{-1, 5, false}, Case{5, 3000, false}, Case{5, -2, false}}) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << "," << c.y << ")");
        const PointRef first = Point::get(c.x, c.y);
        const PointRef second = Point::get(c.x, c.y);
        EXPECT_EQ(first.get() == second.get(), c.shared);
        EXPECT_TRUE(first->equals(second.get()));
        EXPECT_EQ(first->X, c.x);
        EXPECT_EQ(first->Y, c.y);
    }
}

TEST(Point, EqualityAndHash) {
    const Point a(100, 100);
    EXPECT_FALSE(a.equals(nullptr));
    EXPECT_TRUE(a.equals(&a));
    EXPECT_TRUE(a.equals(Point::get(100, 100).get()));
    EXPECT_FALSE(a.equals(Point::get(100, 101).get()));
    EXPECT_EQ(Point(0, 0).hashCode(), 961);
    EXPECT_EQ(a.hashCode(), 4161);
    // 31 * (31 + X) + Y wraps like 32-bit arithmetic.
    EXPECT_EQ(Point(2147483647, 0).hashCode(),
              static_cast<std::int32_t>(31u * (31u + 2147483647u)));
}

TEST(Point, PlayerCoordinates) {
    struct Case {
        int x, y, shownX, shownY;
    };
    const Case cases[] = {
        {512, 512, 0, 926},  // u is -0.905 before truncation: 0, not -1
        {0, 0, -927, 926},       {1024, 1024, 925, 926}, {1000, 1200, 1063, 1107},
        {2000, 300, 1153, -611}, {100, 100, -746, 926},  {1, 1, -925, 926},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << "," << c.y << ")");
        const PointRef shown = Point::toPlayerPoint(Point(c.x, c.y));
        EXPECT_EQ(shown->X, c.shownX);
        EXPECT_EQ(shown->Y, c.shownY);
    }
    EXPECT_EQ(Point(100, 100).toString(), "(-746,926)");
    EXPECT_EQ(Point(1, 1).toString(), "(-925,926)");
}

TEST(Point, PlayerCoordinatesBeyondTheIntegerRangeSaturate) {
    constexpr std::int32_t max = 2147483647;
    constexpr std::int32_t min = -max - 1;
    EXPECT_EQ(*Point::toPlayerPoint(Point(max, max)), Point(max, 926));
    EXPECT_EQ(*Point::toPlayerPoint(Point(min, min)), Point(min, 926));
}

TEST(Point, ThreadsAskingForOneCellGetEqualCells) {
    constexpr int threads = 8;
    std::vector<PointRef> seen(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&seen, t] {
            for (int x = 0; x < 3000; x += 7) {
                seen[t] = Point::get(x, 1234);
            }
        });
    }
    for (auto& w : workers)
        w.join();
    for (const auto& p : seen) {
        EXPECT_EQ(*p, *seen[0]);
        // Whichever thread lost the race, the table now hands out one instance.
        EXPECT_EQ(Point::get(p->X, p->Y).get(), Point::get(p->X, p->Y).get());
    }
}

}  // namespace
}  // namespace com::kelto::protocol
