#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/ThreadName.h"
#include "starter/relay/ScheduledExecutor.h"
#include "starter/relay/SingleThreadExecutor.h"

namespace com::kelto::starter {
namespace {

using namespace std::chrono_literals;

TEST(NamedThreadFactory, EveryThreadCarriesExactlyTheName) {
    const NamedThreadFactory factory("Client-Thread");
    std::vector<std::string> names(2);
    std::thread first = factory.newThread([&] { names[0] = platform::currentThreadName(); });
    std::thread second = factory.newThread([&] { names[1] = platform::currentThreadName(); });
    first.join();
    second.join();
    EXPECT_EQ(names, (std::vector<std::string>{"Client-Thread", "Client-Thread"}));
}

TEST(SingleThreadExecutor, RunsTasksInOrderOnItsThreadAndStopsInTheOrderlyWay) {
    std::vector<int> ran;
    std::vector<std::string> threads;
    std::promise<void> open;
    SingleThreadExecutor executor(NamedThreadFactory("Worker-Thread"));
    // Holds the queue, so everything below is queued when the executor shuts down.
    ASSERT_TRUE(executor.execute([gate = open.get_future().share()] {
        ASSERT_EQ(gate.wait_for(20s), std::future_status::ready)
            << "waited for the test to open the gate";
    }));
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(executor.execute([&, i] {
            ran.push_back(i);
            threads.push_back(platform::currentThreadName());
        }));
    }
    executor.shutdown();
    EXPECT_FALSE(executor.execute([&] { ran.push_back(-1); }));
    open.set_value();
    executor.awaitTermination();

    std::vector<int> expected(100);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(threads, std::vector<std::string>(100, "Worker-Thread"));
}

using Clock = std::chrono::steady_clock;

// What the runs of a schedule did, as seen from inside them.
struct Runs {
    struct Run {
        Clock::time_point start;
        Clock::time_point end;
        std::string thread;
    };

    void begin() {
        const std::lock_guard lock(mutex);
        all.push_back({Clock::now(), {}, platform::currentThreadName()});
    }
    void end() {
        const std::lock_guard lock(mutex);
        all.back().end = Clock::now();
    }
    std::size_t count() {
        const std::lock_guard lock(mutex);
        return all.size();
    }
    std::vector<Run> taken() {
        const std::lock_guard lock(mutex);
        return all;
    }

    std::mutex mutex;
    std::vector<Run> all;
};

TEST(ScheduledExecutor, WaitsTheInitialDelayThenTheDelayAfterTheEndOfEachRun) {
    Runs runs;
    ScheduledExecutor executor(NamedThreadFactory("Watchdog-Thread"));
    const Clock::time_point scheduled = Clock::now();
    // Each run takes half the delay: runs at a fixed rate would start 50 ms after the last end.
    ASSERT_TRUE(executor.scheduleWithFixedDelay(
        [&] {
            runs.begin();
            std::this_thread::sleep_for(50ms);
            runs.end();
        },
        300ms, 100ms));
    ASSERT_TRUE(fixtures::eventually([&] { return runs.count() >= 4; }, 20s, "four runs"));
    executor.shutdown();
    executor.awaitTermination();

    const std::vector<Runs::Run> all = runs.taken();
    EXPECT_GE(all[0].start - scheduled, 300ms);
    for (std::size_t i = 1; i < all.size(); ++i) {
        EXPECT_GE(all[i].start - all[i - 1].end, 100ms) << "between runs " << i - 1 << " and " << i;
    }
    for (const auto& run : all) {
        EXPECT_EQ(run.thread, "Watchdog-Thread");
    }
}

TEST(ScheduledExecutor, SwallowsWhatARunThrowsAndRunsAgain) {
    std::atomic<int> runs{0};
    ScheduledExecutor executor(NamedThreadFactory("Watchdog-Thread"));
    ASSERT_TRUE(executor.scheduleWithFixedDelay(
        [&] {
            switch (++runs) {
                case 1:
                    throw std::runtime_error("the first run fails");
                case 2:
                    throw 2;  // not even an exception
                default:
                    break;
            }
        },
        10ms, 10ms));
    EXPECT_TRUE(fixtures::eventually([&] { return runs >= 3; }, 20s, "a run after two failures"));
}

TEST(ScheduledExecutor, ShutdownInsideARunLetsItFinishAndStartsNoOtherRun) {
    std::atomic<int> runs{0};
    std::atomic<bool> secondFinished{false};
    ScheduledExecutor executor(NamedThreadFactory("Watchdog-Thread"));
    ASSERT_TRUE(executor.scheduleWithFixedDelay(
        [&] {
            if (++runs == 2) {
                executor.shutdown();
                std::this_thread::sleep_for(50ms);
                secondFinished = true;
            }
        },
        10ms, 10ms));
    ASSERT_TRUE(fixtures::eventually([&] { return secondFinished.load(); }, 20s,
                                     "the run that shuts down to finish"));
    executor.awaitTermination();

    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(executor.scheduleWithFixedDelay([&] { ++runs; }, 0ms, 10ms));
}

TEST(ScheduledExecutor, ShutdownFromOutsideReturnsAtOnceWhileARunFinishes) {
    std::atomic<int> runs{0};
    std::atomic<bool> finished{false};
    std::promise<void> inRun;
    std::promise<void> gate;
    ScheduledExecutor executor(NamedThreadFactory("Watchdog-Thread"));
    ASSERT_TRUE(executor.scheduleWithFixedDelay(
        [&, gate = gate.get_future().share()] {
            if (++runs == 1) {
                inRun.set_value();
                ASSERT_EQ(gate.wait_for(20s), std::future_status::ready)
                    << "waited for the test to open the gate";
                finished = true;
            }
        },
        10ms, 10ms));
    ASSERT_EQ(inRun.get_future().wait_for(20s), std::future_status::ready)
        << "waited for the first run";
    executor.shutdown();
    EXPECT_FALSE(finished) << "shutdown waited for the run";
    gate.set_value();
    executor.awaitTermination();

    EXPECT_TRUE(finished);
    EXPECT_EQ(runs, 1);
}

TEST(ScheduledExecutor, DroppedBeforeItsFirstRunNeverRunsAndDoesNotWaitForIt) {
    std::atomic<int> runs{0};
    const Clock::time_point made = Clock::now();
    {
        ScheduledExecutor executor(NamedThreadFactory("Watchdog-Thread"));
        ASSERT_TRUE(executor.scheduleWithFixedDelay([&] { ++runs; }, 1h, 1h));
    }
    EXPECT_LT(Clock::now() - made, 1min) << "the executor waited for its first run";
    EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace com::kelto::starter
