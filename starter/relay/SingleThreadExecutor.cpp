#include "starter/relay/SingleThreadExecutor.h"

#include <exception>

#include <asio/post.hpp>

#include "starter/codec/LogHelper.h"

namespace com::kelto::starter {

SingleThreadExecutor::SingleThreadExecutor(const NamedThreadFactory& factory)
    : work_(context_.get_executor()), thread_(factory.newThread([this] { run(); })) {}

SingleThreadExecutor::~SingleThreadExecutor() {
    shutdown();
    awaitTermination();
    if (thread_.joinable()) {
        // Dropped from a task of its own: the thread ends by itself.
        thread_.detach();
    }
}

bool SingleThreadExecutor::submit(Task task, Urgency urgency) {
    std::unique_lock lock(mutex_);
    if (!accepting_) {
        return false;
    }
    tasks_.push_back(std::move(task));
    if (draining_ || (urgency == Urgency::Soon && napping_) ||
        (urgency == Urgency::Later && ++later_ < LATER_LIMIT)) {
        return true;
    }
    draining_ = true;
    drainingSoon_ = urgency == Urgency::Soon;
    later_ = 0;
    startDrain(lock);
    return true;
}

void SingleThreadExecutor::startDrain(std::unique_lock<std::mutex>& lock) {
    if (lookingForWork_) {
        // The thread stays awake and sees this at once; a ring would only cost it more calls
        // into the system.
        drainAsked_.store(true, std::memory_order_release);
        lock.unlock();
        return;
    }
    lock.unlock();
    bell_.ring();
}

void SingleThreadExecutor::lookForWork(bool looking) {
    const std::lock_guard lock(mutex_);
    lookingForWork_ = looking;
}

void SingleThreadExecutor::wake() {
    std::unique_lock lock(mutex_);
    if (draining_ || tasks_.empty()) {
        return;
    }
    draining_ = true;
    startDrain(lock);
}

void SingleThreadExecutor::drainIfAsked() {
    {
        const std::lock_guard lock(mutex_);
        if (!draining_) {
            return;
        }
    }
    drain();
}

void SingleThreadExecutor::drain() {
    std::deque<Task> batch;
    {
        const std::lock_guard lock(mutex_);
        batch.swap(tasks_);
        later_ = 0;
    }
    for (Task& task : batch) {
        try {
            task();
        } catch (const std::exception& error) {
            LogHelper::println(error);
        }
    }
    {
        const std::lock_guard lock(mutex_);
        if (tasks_.empty()) {
            draining_ = false;
            if (std::exchange(drainingSoon_, false)) {
                napIfSteady();
            }
            return;
        }
    }
    asio::post(context_, [this] { drain(); });
}

void SingleThreadExecutor::napIfSteady() {
    const auto now = Clock::now();
    // A second drain for executeSoon() within SOON, or a nap that brought tasks: they come
    // steadily, and are taken a nap at a time.
    if (napping_ || now - lastSoon_ < SOON) {
        napping_ = true;
        napEnd_ = now + SOON;
    }
    lastSoon_ = now;
}

void SingleThreadExecutor::endNap() {
    {
        const std::lock_guard lock(mutex_);
        napEnd_ = {};
        if (draining_ || tasks_.empty()) {
            napping_ = false;
            return;
        }
        // Still napping while the drain runs: it decides on the next nap.
        draining_ = true;
        drainingSoon_ = true;
    }
    drain();
}

// The thread sleeps whenever it has nothing to do, unless what just ran expects its successor
// within microseconds: a game's traffic pauses for milliseconds at a time, and a thread that
// looked for work meanwhile would take a processor from the game. A napping thread sleeps the
// same way, until its nap ends.
void SingleThreadExecutor::run() {
    for (;;) {
        try {
            for (;;) {
                const bool napping = napEnd_ != Clock::time_point{};
                if ((napping ? context_.run_one_until(napEnd_) : context_.run_one()) > 0) {
                    awaitNext();
                } else if (napping && !context_.stopped()) {
                    endNap();
                } else {
                    return;
                }
            }
        } catch (const std::exception& error) {
            LogHelper::println(error);
        }
        // A failure that broke off a while awake still leaves what was to run before sleeping.
        if (beforeSleep_) {
            std::exchange(beforeSleep_, {})();
        }
    }
}

void SingleThreadExecutor::stayAwake(std::function<void()> beforeSleep) {
    stayAwake_ = true;
    if (beforeSleep) {
        beforeSleep_ = std::move(beforeSleep);
    }
}

void SingleThreadExecutor::awaitNext() {
    while (stayAwake_) {
        lookForWork(true);
        auto until = Clock::now() + STAY_AWAKE;
        while (stayAwake_) {
            stayAwake_ = false;
            // Runs whatever comes meanwhile, socket events and tasks; what asks again starts
            // the wait anew.
            while (!stayAwake_ && Clock::now() < until) {
                if (drainAsked_.exchange(false, std::memory_order_acquire)) {
                    drain();
                } else if (context_.poll_one() == 0 && context_.stopped()) {
                    lookForWork(false);
                    return;
                }
            }
            until = Clock::now() + STAY_AWAKE;
        }
        lookForWork(false);
        // Asked for just before the thread stopped looking; it may ask to stay awake again.
        if (drainAsked_.exchange(false, std::memory_order_acquire)) {
            drain();
        }
    }
    if (beforeSleep_) {
        std::exchange(beforeSleep_, {})();
    }
}

void SingleThreadExecutor::shutdown() {
    std::unique_lock lock(mutex_);
    if (!accepting_) {
        return;
    }
    accepting_ = false;
    // Tasks left by executeLater() run with the last drain.
    draining_ = draining_ || !tasks_.empty();
    lock.unlock();
    // The last drain runs here at the latest; one that posts itself again still runs, since
    // the context runs on while it has handlers.
    asio::post(context_, [this] {
        work_.reset();
        bell_.silence();
        drainIfAsked();
    });
}

void SingleThreadExecutor::awaitTermination() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
        thread_.join();
    }
}

}  // namespace com::kelto::starter
