// Its own program: it replaces the global allocation functions, so that the HTTP client's
// worker runs short of memory as on a machine that has none to spare.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <thread>

#include "FakeAccountServer.h"
#include "starter/account/AccountProtocol.h"
#include "starter/account/HttpClient.h"
#include "tests/account/Replies.h"

namespace {

// Allocations of at least `failFrom` bytes on the thread `failing` fail.
std::atomic<std::thread::id> failing{};
std::atomic<std::size_t> failFrom{std::numeric_limits<std::size_t>::max()};

}  // namespace

// Out of line, so that the compiler does not pair an inlined free with the new it knows.
[[gnu::noinline]] void* operator new(std::size_t size) {
    if (size >= failFrom.load(std::memory_order_relaxed) &&
        std::this_thread::get_id() == failing.load(std::memory_order_relaxed)) {
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace com::kelto::starter {
namespace {

using namespace std::chrono_literals;
using fixtures::AccountReply;
using fixtures::FakeAccountServer;

// Before main, so before any thread.
const bool kHttpReady = (HttpClient::globalInit(), true);

// A body at the limit whose every byte is malformed UTF-8: the client takes it in pieces of at
// most 16 KiB, holding at most twice the limit, and its text is three times as long.
const std::string kBody(HttpClient::BODY_LIMIT, '\xFF');

struct ShortCase {
    const char* name;
    std::size_t failFrom;
};

class ShortOfMemory : public testing::TestWithParam<ShortCase> {};

TEST_P(ShortOfMemory, TheRequestGetsNoReplyOnceAndTheClientGoesOn) {
    FakeAccountServer server;
    server.script({AccountReply::typed("text/plain", kBody)});
    HttpClient client;
    const auto replies = Replies::make();
    const std::string url = loginUrl(server.gateway());
    client.postForm(url, "n=1", replies->handler());
    ASSERT_TRUE(replies->await(1, 20s));
    ASSERT_TRUE(replies->got()[0].reply.body.has_value()) << replies->got()[0].reply.error;

    failing = replies->got()[0].thread;
    failFrom = GetParam().failFrom;
    client.postForm(url, "n=2", replies->handler());
    const bool replied = replies->await(2, 20s);
    failFrom = std::numeric_limits<std::size_t>::max();
    ASSERT_TRUE(replied);
    const auto failed = replies->got()[1].reply;
    EXPECT_EQ(failed.body, std::nullopt);
    EXPECT_NE(failed.error, "");
    EXPECT_EQ(readLoginReply(failed.body), LoginOutcome(Failed{std::string(PARSE_FAILED)}));

    client.postForm(url, "n=3", replies->handler());
    ASSERT_TRUE(replies->await(3, 20s));
    const auto got = replies->got();
    ASSERT_EQ(got.size(), 3U) << "a handler was called twice";
    EXPECT_EQ(got[2].reply.body, got[0].reply.body);
}

INSTANTIATE_TEST_SUITE_P(Worker, ShortOfMemory,
                         testing::Values(ShortCase{"while_the_body_comes", 64 * 1024},
                                         // Above what the body itself takes, below its text.
                                         ShortCase{"while_the_body_is_decoded",
                                                   5 * HttpClient::BODY_LIMIT / 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace com::kelto::starter
