#include "starter/relay/SingleThreadExecutor.h"

#include <chrono>
#include <exception>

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

void SingleThreadExecutor::run() {
    for (;;) {
        try {
            runSpinning();
            return;
        } catch (const std::exception& error) {
            LogHelper::println(error);
        }
    }
}

// After each handler the thread looks for the next one for a short while before it sleeps:
// in a relay the next completion is usually a few microseconds away (the other thread's
// hand-off, the peer's answer), and waking a sleeping thread costs more than that.
void SingleThreadExecutor::runSpinning() {
    using Clock = std::chrono::steady_clock;
    constexpr auto spin = std::chrono::microseconds(100);
    while (context_.run_one() > 0) {
        for (auto until = Clock::now() + spin; Clock::now() < until;) {
            if (context_.poll_one() > 0) {
                until = Clock::now() + spin;
            } else if (context_.stopped()) {
                return;
            }
        }
    }
}

void SingleThreadExecutor::shutdown() {
    if (accepting_.exchange(false)) {
        // Queued behind every accepted task, so those still run first.
        asio::post(context_, [this] { work_.reset(); });
    }
}

void SingleThreadExecutor::awaitTermination() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
        thread_.join();
    }
}

}  // namespace com::kelto::starter
