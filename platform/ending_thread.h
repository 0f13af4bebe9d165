#pragma once

// A thread of a platform facility whose end is awaited with a limit, so that a facility that
// stops its threads never hangs its caller on a system that fails to let them go.

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <utility>

#include "platform/ThreadName.h"

namespace com::kelto::platform {

class EndingThread {
public:
    EndingThread() = default;
    // Starts a thread named `name` that runs `body`.
    template <typename Body>
    EndingThread(std::string name, Body body) {
        std::promise<void> ended;
        ended_ = ended.get_future();
        thread_ = std::thread(
            [name = std::move(name), body = std::move(body), ended = std::move(ended)]() mutable {
                setCurrentThreadName(name);
                body();
                ended.set_value();
            });
    }
    EndingThread(EndingThread&&) = default;
    EndingThread& operator=(EndingThread&&) = default;
    // A thread still running is left to end by itself.
    ~EndingThread() {
        if (thread_.joinable()) {
            thread_.detach();
        }
    }

    bool isCurrent() const { return thread_.get_id() == std::this_thread::get_id(); }

    // Waits at most `limit` for the thread to end; true when it ended (or never ran) and was
    // joined, false when it is still running: it is then left to end by itself.
    bool joinWithin(std::chrono::milliseconds limit) {
        if (!thread_.joinable()) {
            return true;
        }
        if (ended_.wait_for(limit) != std::future_status::ready) {
            thread_.detach();
            return false;
        }
        thread_.join();
        return true;
    }

private:
    std::thread thread_;
    std::future<void> ended_;
};

}  // namespace com::kelto::platform
