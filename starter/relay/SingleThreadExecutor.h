#pragma once

#include <atomic>
#include <thread>
#include <utility>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include "starter/relay/NamedThreadFactory.h"

namespace com::kelto::starter {

// One thread working through an unbounded first-in, first-out queue of tasks. The same
// thread delivers the completions of every socket and timer made on context(), so whatever
// runs there runs one thing at a time.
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
    template <typename Task>
    bool execute(Task&& task) {
        if (!accepting_) {
            return false;
        }
        asio::post(context_, std::forward<Task>(task));
        return true;
    }

    // The orderly stop: refuses new tasks; the queued ones still run, and so do completions
    // of operations still pending on context(); the thread ends when nothing is left. Returns
    // at once; may be called from any thread, any number of times.
    void shutdown();

    // Waits until the thread has ended (not when called on that thread itself). The sockets and
    // timers on context() must be closed, or the thread waits for their operations.
    void awaitTermination();

private:
    // The thread runs the context; a handler's escaping failure is printed and the next
    // handler runs.
    void run();
    void runSpinning();

    asio::io_context context_{1};
    // Keeps run() going while the queue is empty; only the thread itself lets it go.
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    std::atomic<bool> accepting_{true};
    std::thread thread_;
};

}  // namespace com::kelto::starter
