#include <gtest/gtest.h>

#include <future>
#include <numeric>
#include <string>
#include <vector>

#include "platform/ThreadName.h"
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

}  // namespace
}  // namespace com::kelto::starter
