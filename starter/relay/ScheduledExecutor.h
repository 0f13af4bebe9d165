#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <list>

#include <asio/steady_timer.hpp>

#include "starter/relay/NamedThreadFactory.h"
#include "starter/relay/SingleThreadExecutor.h"

namespace com::kelto::starter {

// One thread that runs tasks again and again with a fixed delay: each next run starts a set time
// after the end of the one before, so a slow run never makes runs pile up.
class ScheduledExecutor {
public:
    using Duration = std::chrono::steady_clock::duration;

    // Starts the thread at once.
    explicit ScheduledExecutor(const NamedThreadFactory& factory);
    // Shuts down as shutdown() does and waits for the thread to end.
    ~ScheduledExecutor();
    ScheduledExecutor(const ScheduledExecutor&) = delete;
    ScheduledExecutor& operator=(const ScheduledExecutor&) = delete;

    // Runs `task` on the thread `initialDelay` from now, then `delay` after the end of each run,
    // until shutdown(). What a run throws is swallowed: the next run follows all the same.
    // False, and `task` never runs, once shutdown() has been called.
    bool scheduleWithFixedDelay(std::function<void()> task, Duration initialDelay, Duration delay);

    // No run starts from now on; a run in progress finishes. Returns at once; may be called
    // from any thread, a run of this executor included, any number of times.
    void shutdown();

    // Waits until the thread has ended (not when called on that thread itself).
    void awaitTermination() { executor_.awaitTermination(); }

private:
    struct Schedule {
        std::function<void()> task;
        Duration delay;
        asio::steady_timer timer;
    };

    void wait(Schedule& schedule);

    std::atomic<bool> stopping_{false};
    SingleThreadExecutor executor_;
    // The executor's thread only.
    std::list<Schedule> schedules_;
};

}  // namespace com::kelto::starter
