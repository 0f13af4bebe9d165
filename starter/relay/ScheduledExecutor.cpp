#include "starter/relay/ScheduledExecutor.h"

#include <exception>
#include <system_error>

namespace com::kelto::starter {

ScheduledExecutor::ScheduledExecutor(const NamedThreadFactory& factory) : executor_(factory) {}

ScheduledExecutor::~ScheduledExecutor() {
    shutdown();
    executor_.awaitTermination();
}

bool ScheduledExecutor::scheduleWithFixedDelay(std::function<void()> task, Duration initialDelay,
                                               Duration delay) {
    if (stopping_) {
        return false;
    }
    return executor_.execute([this, task = std::move(task), initialDelay, delay]() mutable {
        if (stopping_) {
            return;
        }
        Schedule& schedule = schedules_.emplace_back(
            Schedule{std::move(task), delay, asio::steady_timer(executor_.context())});
        schedule.timer.expires_after(initialDelay);
        wait(schedule);
    });
}

void ScheduledExecutor::wait(Schedule& schedule) {
    schedule.timer.async_wait([this, &schedule](const std::error_code& cancelled) {
        if (cancelled || stopping_) {
            return;
        }
        try {
            schedule.task();
        } catch (...) {
            // A failed run is the task's own affair; the schedule goes on.
        }
        if (stopping_) {
            return;
        }
        schedule.timer.expires_after(schedule.delay);
        wait(schedule);
    });
}

void ScheduledExecutor::shutdown() {
    if (stopping_.exchange(true)) {
        return;
    }
    // The waiting timers end on the thread that owns them; with nothing pending left, the
    // thread ends after the last queued task.
    executor_.execute([this] {
        for (Schedule& schedule : schedules_) {
            schedule.timer.cancel();
        }
    });
    executor_.shutdown();
}

}  // namespace com::kelto::starter
