#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <asio/post.hpp>

#include "TestSupport.h"
#include "platform/ThreadName.h"
#include "starter/relay/ScheduledExecutor.h"
#include "starter/relay/SingleThreadExecutor.h"

namespace com::kelto::starter {
namespace {

using namespace std::chrono_literals;

// Tasks that write down, as they run, their number and the thread they ran on.
class TaskLog {
public:
    std::function<void()> task(int number) {
        return [this, number] {
            const std::lock_guard hold(lock_);
            ran_.push_back(number);
            threads_.push_back(platform::currentThreadName());
            changed_.notify_all();
        };
    }
    // Waits until `count` tasks have run.
    bool awaitRan(int count) {
        std::unique_lock hold(lock_);
        return changed_.wait_for(hold, 20s,
                                 [&] { return ran_.size() >= static_cast<std::size_t>(count); });
    }
    std::vector<int> ran() {
        const std::lock_guard hold(lock_);
        return ran_;
    }
    std::vector<std::string> threads() {
        const std::lock_guard hold(lock_);
        return threads_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<int> ran_;
    std::vector<std::string> threads_;
};

// 0, 1, ... count - 1.
std::vector<int> firstNumbers(int count) {
    std::vector<int> numbers(static_cast<std::size_t>(count));
    std::iota(numbers.begin(), numbers.end(), 0);
    return numbers;
}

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

    EXPECT_EQ(ran, firstNumbers(100));
    EXPECT_EQ(threads, std::vector<std::string>(100, "Worker-Thread"));
}

// What lets the tasks queued by executeLater() run.
enum class Release { ByExecute, ByWake, ByLimit, ByShutdown };

struct LaterCase {
    const char* name;
    Release release;
};

class ExecuteLater : public testing::TestWithParam<LaterCase> {};

TEST_P(ExecuteLater, RunsTheTasksInTheirPlaceOnceReleased) {
    const Release release = GetParam().release;
    TaskLog log;
    SingleThreadExecutor executor(NamedThreadFactory("Worker-Thread"));
    const int later =
        release == Release::ByLimit ? static_cast<int>(SingleThreadExecutor::LATER_LIMIT) : 3;
    for (int i = 0; i < later; ++i) {
        ASSERT_TRUE(executor.executeLater(log.task(i)));
    }
    int expected = later;
    switch (release) {
        case Release::ByExecute:
            ASSERT_TRUE(executor.execute(log.task(expected++)));
            break;
        case Release::ByWake:
            executor.wake();
            break;
        case Release::ByLimit:
            break;
        case Release::ByShutdown:
            executor.shutdown();
            EXPECT_FALSE(executor.executeLater(log.task(-1)));
            executor.awaitTermination();
            break;
    }
    ASSERT_TRUE(log.awaitRan(expected)) << "waited for the tasks left for later to run";

    EXPECT_EQ(log.ran(), firstNumbers(expected));
    EXPECT_EQ(log.threads(),
              std::vector<std::string>(static_cast<std::size_t>(expected), "Worker-Thread"));
}

INSTANTIATE_TEST_SUITE_P(Releases, ExecuteLater,
                         testing::Values(LaterCase{"by_a_task_queued_to_run_now",
                                                   Release::ByExecute},
                                         LaterCase{"by_a_wake", Release::ByWake},
                                         LaterCase{"by_reaching_the_limit", Release::ByLimit},
                                         LaterCase{"by_the_stop", Release::ByShutdown}),
                         [](const auto& info) { return std::string(info.param.name); });

// What ends the nap that tasks for soon coming one after another put the thread in.
enum class NapEnd { ByItself, ByExecute, ByShutdown };

struct SoonCase {
    const char* name;
    NapEnd end;
};

class ExecuteSoon : public testing::TestWithParam<SoonCase> {};

TEST_P(ExecuteSoon, RunsWhatComesWhileTheThreadNapsInItsPlace) {
    const NapEnd end = GetParam().end;
    TaskLog log;
    SingleThreadExecutor executor(NamedThreadFactory("Worker-Thread"));
    // Two of them in turns of their own, well within SOON of each other: the thread naps after
    // the second. Each pause lets a turn end, so that what follows comes after it; should the
    // thread be slower than that, it only takes what follows at once instead.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(executor.executeSoon(log.task(i)));
        ASSERT_TRUE(log.awaitRan(i + 1)) << "waited for task " << i << " for soon to run";
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(executor.executeSoon(log.task(2)));
    ASSERT_TRUE(executor.executeLater(log.task(3)));
    ASSERT_TRUE(executor.executeSoon(log.task(4)));
    int expected = 5;
    switch (end) {
        case NapEnd::ByItself:
            break;
        case NapEnd::ByExecute:
            ASSERT_TRUE(executor.execute(log.task(expected++)));
            break;
        case NapEnd::ByShutdown:
            executor.shutdown();
            EXPECT_FALSE(executor.executeSoon(log.task(-1)));
            executor.awaitTermination();
            break;
    }
    ASSERT_TRUE(log.awaitRan(expected)) << "waited for what came during the nap to run";

    EXPECT_EQ(log.ran(), firstNumbers(expected));
    EXPECT_EQ(log.threads(),
              std::vector<std::string>(static_cast<std::size_t>(expected), "Worker-Thread"));
}

INSTANTIATE_TEST_SUITE_P(NapEnds, ExecuteSoon,
                         testing::Values(SoonCase{"by_itself", NapEnd::ByItself},
                                         SoonCase{"by_a_task_queued_to_run_now", NapEnd::ByExecute},
                                         SoonCase{"by_the_stop", NapEnd::ByShutdown}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SingleThreadExecutor, RunsWhatWaitsForItsSleepOnceNothingMoreComes) {
    std::promise<std::string> slept;
    SingleThreadExecutor executor(NamedThreadFactory("Client-Thread"));
    ASSERT_TRUE(executor.execute(
        [&] { executor.stayAwake([&] { slept.set_value(platform::currentThreadName()); }); }));
    auto name = slept.get_future();
    ASSERT_EQ(name.wait_for(20s), std::future_status::ready)
        << "waited for the thread to give up staying awake";
    EXPECT_EQ(name.get(), "Client-Thread");
}

// A thread kept awake by its own socket events, here a handler that posts itself again, takes
// the tasks other threads queue meanwhile without waiting to be woken.
TEST(SingleThreadExecutor, RunsTasksQueuedWhileItStaysAwakeInOrder) {
    TaskLog log;
    std::atomic<bool> busy{true};
    std::atomic<int> turns{0};
    SingleThreadExecutor executor(NamedThreadFactory("Server-Thread"));
    std::function<void()> event = [&] {
        ++turns;
        if (busy) {
            executor.stayAwake();
            asio::post(executor.context(), event);
        }
    };
    asio::post(executor.context(), event);
    ASSERT_TRUE(fixtures::eventually([&] { return turns >= 10; }, 20s, "the thread to stay awake"));
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(executor.execute(log.task(i)));
    }
    const bool ran = log.awaitRan(100);
    busy = false;
    ASSERT_TRUE(ran) << "waited for the tasks queued while the thread stayed awake";

    EXPECT_EQ(log.ran(), firstNumbers(100));
    EXPECT_EQ(log.threads(), std::vector<std::string>(100, "Server-Thread"));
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
