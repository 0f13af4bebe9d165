#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

#include "platform/Doorbell.h"
#include "starter/relay/NamedThreadFactory.h"

namespace com::kelto::starter {

// One thread working through an unbounded first-in, first-out queue of tasks. The same
// thread delivers the completions of every socket and timer made on context(), so whatever
// runs there runs one thing at a time. Tasks from other threads wake it through a bell of its
// own (platform::Doorbell), which leaves it no lock to wait for once it is awake.
class SingleThreadExecutor {
public:
    // Starts the thread at once: completions of sockets need it before any task comes.
    explicit SingleThreadExecutor(const NamedThreadFactory& factory);
    // Shuts down as shutdown() does and waits for the thread to end.
    ~SingleThreadExecutor();
    SingleThreadExecutor(const SingleThreadExecutor&) = delete;
    SingleThreadExecutor& operator=(const SingleThreadExecutor&) = delete;

    asio::io_context& context() { return context_; }

    // Queues `task` behind every task queued before; false, and `task` is dropped, once
    // shutdown() has been called.
    template <typename Callable>
    bool execute(Callable&& task) {
        return submit(Task(std::forward<Callable>(task)), Urgency::Now);
    }

    // Queues `task` as execute() does, to run within SOON. A thread that keeps being woken for
    // such tasks, the last time less than SOON ago, naps instead: it sleeps for SOON and takes
    // what came meanwhile when it wakes, and goes on napping as long as each nap brings some.
    // For work that must not wait long but need not run at once: a steady trickle of it then
    // costs a wake-up per SOON rather than one per task, and a lone task still runs at once.
    template <typename Callable>
    bool executeSoon(Callable&& task) {
        return submit(Task(std::forward<Callable>(task)), Urgency::Soon);
    }
    static constexpr auto SOON = std::chrono::milliseconds(10);

    // Queues `task` as execute() does, but leaves a sleeping thread asleep: the task runs in its
    // place when the thread wakes for a task queued by execute(), for the stop, or once
    // LATER_LIMIT tasks wait this way. For work nobody waits for, so that it costs no wake-up.
    template <typename Callable>
    bool executeLater(Callable&& task) {
        return submit(Task(std::forward<Callable>(task)), Urgency::Later);
    }
    static constexpr std::size_t LATER_LIMIT = 16;

    // The orderly stop: refuses new tasks; the queued ones still run, and so do completions
    // of operations still pending on context(); the thread ends when nothing is left. Returns
    // at once; may be called from any thread, any number of times.
    void shutdown();

    // Waits until the thread has ended (not when called on that thread itself). The sockets and
    // timers on context() must be closed, or the thread waits for their operations.
    void awaitTermination();

    // Wakes the thread for the tasks executeLater() left waiting, if any.
    void wake();

    // From a task or completion on this executor's thread: its next one is expected within
    // microseconds, so after the current one the thread looks for it for a short while
    // (STAY_AWAKE) before it sleeps. Waking a sleeping thread costs more than that.
    // `beforeSleep`, when given, runs once the thread has given up and is about to sleep.
    void stayAwake(std::function<void()> beforeSleep = {});
    static constexpr auto STAY_AWAKE = std::chrono::microseconds(100);

private:
    // A queued task: any callable, copyable or not.
    class Task {
    public:
        template <typename Callable>
        explicit Task(Callable&& task)
            : task_(std::make_unique<Held<std::decay_t<Callable>>>(std::forward<Callable>(task))) {}
        void operator()() { task_->run(); }

    private:
        struct Runnable {
            virtual ~Runnable() = default;
            virtual void run() = 0;
        };
        template <typename Callable>
        struct Held final : Runnable {
            template <typename From>
            explicit Held(From&& from) : callable(std::forward<From>(from)) {}
            void run() override { callable(); }
            Callable callable;
        };
        std::unique_ptr<Runnable> task_;
    };

    using Clock = std::chrono::steady_clock;
    enum class Urgency { Now, Soon, Later };

    bool submit(Task task, Urgency urgency);
    // Under mutex_ (`lock`), once draining_ is set: has the thread drain, by the bell when it
    // sleeps.
    void startDrain(std::unique_lock<std::mutex>& lock);
    // On the thread, when the bell rang or the stop came: the drain asked for, if any.
    void drainIfAsked();
    // On the thread: whether it looks for work while it stays awake.
    void lookForWork(bool looking);
    // Runs the tasks queued so far; what comes meanwhile runs in a later turn, after the
    // completions that wait.
    void drain();
    // The thread runs the context; a handler's escaping failure is printed and the next
    // handler runs.
    void run();
    // Runs what comes within STAY_AWAKE, as long as each asks for it again.
    void awaitNext();
    // On the thread, under mutex_, after a drain for executeSoon(): naps when such drains come
    // steadily.
    void napIfSteady();
    // On the thread, at the end of a nap: runs what came meanwhile and naps again, or stops
    // napping when nothing came.
    void endNap();

    asio::io_context context_{1};
    // Keeps run() going while the queue is empty; only the thread itself lets it go.
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    // Rung for a drain() by the threads that queue tasks.
    platform::Doorbell bell_{context_, [this] { drainIfAsked(); }};
    std::mutex mutex_;
    // Guarded by mutex_.
    std::deque<Task> tasks_;
    bool accepting_ = true;
    // A drain() is queued on the context or running: it takes what is queued meanwhile.
    bool draining_ = false;
    // Tasks queued by executeLater() since the thread was last woken.
    std::size_t later_ = 0;
    // The drain() queued or running was asked for by executeSoon() or by the end of a nap.
    bool drainingSoon_ = false;
    // The thread naps: it drains by itself when the nap ends, so executeSoon() leaves it be.
    bool napping_ = false;
    // The thread looks for work while it stays awake (awaitNext()): a drain asked for then is
    // asked for by drainAsked_, without the bell. Guarded by mutex_.
    bool lookingForWork_ = false;
    std::atomic<bool> drainAsked_{false};
    // Touched on the thread only.
    bool stayAwake_ = false;
    std::function<void()> beforeSleep_;
    // When the current nap ends; the epoch while the thread does not nap.
    Clock::time_point napEnd_{};
    // When the thread last drained for executeSoon().
    Clock::time_point lastSoon_{};
    std::thread thread_;
};

}  // namespace com::kelto::starter
