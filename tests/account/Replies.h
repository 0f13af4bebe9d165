#pragma once

// What the HTTP client's tests hand their requests: a handler that writes down every reply it
// is given, with the thread it came on.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "starter/account/HttpClient.h"

namespace com::kelto::starter {

class Replies : public std::enable_shared_from_this<Replies> {
public:
    struct Got {
        HttpClient::Reply reply;
        std::thread::id thread;
    };

    static std::shared_ptr<Replies> make() { return std::make_shared<Replies>(); }

    HttpClient::ReplyHandler handler() {
        return [self = shared_from_this()](HttpClient::Reply reply) {
            const std::lock_guard guard(self->lock_);
            self->got_.push_back({std::move(reply), std::this_thread::get_id()});
            self->changed_.notify_all();
        };
    }
    // Whether `count` replies had come within `limit`.
    testing::AssertionResult await(std::size_t count, std::chrono::milliseconds limit) {
        std::unique_lock guard(lock_);
        if (changed_.wait_for(guard, limit, [&] { return got_.size() >= count; })) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "waited " << limit.count() << " ms for " << count
                                           << " replies, " << got_.size() << " came";
    }
    std::vector<Got> got() const {
        const std::lock_guard guard(lock_);
        return got_;
    }

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Got> got_;
};

}  // namespace com::kelto::starter
