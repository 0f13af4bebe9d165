#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

// mingw-w64 has the POSIX names of the descriptor calls too.
#include <unistd.h>

#include "platform/ProcessEnd.h"

namespace com::kelto::platform {
namespace {

// What the threads of the dying process work on; its destructor would pull it from under them.
struct Shared {
    std::vector<int> values = std::vector<int>(1024, 1);
    ~Shared() {
        // Reached only when static destructors run.
        std::_Exit(4);
    }
};

Shared& shared() {
    static Shared instance;
    return instance;
}

[[noreturn]] void endWhileThreadsWork() {
    // What is written to standard output here goes to standard error, where the test reads.
    std::fflush(stdout);
    ::dup2(::fileno(stderr), ::fileno(stdout));
    // Would change the status if exit handlers ran.
    std::atexit([] { std::_Exit(3); });
    Shared& data = shared();
    for (int i = 0; i < 2; ++i) {
        std::thread([&data] {
            for (std::atomic<long> sum = 0;;) {
                for (int value : data.values) {
                    sum += value;
                }
            }
        }).detach();
    }
    // No line feed: the text waits in the stream's buffer until something flushes it.
    std::fputs("the last words", stdout);
    endProcess(0);
}

TEST(EndProcess, EndsWithTheStatusAndTheOutputFlushedWhileThreadsWorkWithoutRunningExitCode) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(endWhileThreadsWork(), testing::ExitedWithCode(0), "the last words");
}

}  // namespace
}  // namespace com::kelto::platform
