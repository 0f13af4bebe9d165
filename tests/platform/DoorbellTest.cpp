#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include "TestSupport.h"
#include "platform/Doorbell.h"

namespace com::kelto::platform {
namespace {

using namespace std::chrono_literals;

TEST(Doorbell, RunsOnTheContextsThreadForRingsFromAnyThreadUntilSilenced) {
    asio::io_context context;
    auto work = asio::make_work_guard(context);
    std::mutex lock;
    std::vector<std::thread::id> ranOn;
    const auto runs = [&] {
        const std::lock_guard hold(lock);
        return ranOn.size();
    };
    Doorbell bell(context, [&] {
        const std::lock_guard hold(lock);
        ranOn.push_back(std::this_thread::get_id());
    });
    std::promise<void> ended;
    std::thread::id contextThread;
    std::thread runner([&] {
        contextThread = std::this_thread::get_id();
        context.run();
        ended.set_value();
    });

    // From another thread, then from the context's own.
    bell.ring();
    ASSERT_TRUE(fixtures::eventually([&] { return runs() >= 1; }, 20s, "the first ring"));
    asio::post(context, [&] { bell.ring(); });
    ASSERT_TRUE(fixtures::eventually([&] { return runs() >= 2; }, 20s, "the ring from inside"));

    // Silenced, the bell no longer keeps the context running.
    asio::post(context, [&] {
        bell.silence();
        work.reset();
    });
    const bool stopped = ended.get_future().wait_for(20s) == std::future_status::ready;
    if (!stopped) {
        context.stop();
    }
    runner.join();
    ASSERT_TRUE(stopped) << "the context ran on after the bell was silenced";
    const std::size_t before = runs();
    bell.ring();
    context.restart();
    context.poll();

    EXPECT_EQ(runs(), before);
    for (const auto& thread : ranOn) {
        EXPECT_EQ(thread, contextThread);
    }
}

}  // namespace
}  // namespace com::kelto::platform
