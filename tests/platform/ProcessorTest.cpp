#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/Processor.h"

#ifdef __linux__
#include <sched.h>
#include <unistd.h>
#endif

namespace com::kelto::platform {
namespace {

using namespace std::chrono_literals;

// Placement changes the thread it is called on, so each case runs on a thread of its own and
// leaves the test's threads where they were.
void onNewThread(const std::function<void()>& body) {
    std::thread(body).join();
}

// Whether the calling thread keeps on `processor` (or off it) over a few sleeps, each a chance
// to move.
bool keeps(bool on, int processor) {
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(1ms);
        if ((currentProcessor() == processor) != on) {
            return false;
        }
    }
    return true;
}

bool staysOn(int processor) {
    return keeps(true, processor);
}

bool staysOff(int processor) {
    return keeps(false, processor);
}

TEST(Placement, OnlyKeepsTheThreadOnItsProcessorAndElsewhereMovesItOff) {
    onNewThread([] {
        const int processor = currentProcessor();
        ASSERT_GE(processor, 0);
        ASSERT_TRUE(placeCurrentThread(Placement::Only, processor));
        EXPECT_TRUE(staysOn(processor));
        if (std::thread::hardware_concurrency() < 2) {
            EXPECT_FALSE(placeCurrentThread(Placement::Elsewhere, processor));
            return;
        }
        ASSERT_TRUE(placeCurrentThread(Placement::Elsewhere, processor));
        EXPECT_TRUE(staysOff(processor));
        // And back, from elsewhere.
        ASSERT_TRUE(placeCurrentThread(Placement::Only, processor));
        EXPECT_TRUE(staysOn(processor));
    });
}

TEST(Placement, RefusesProcessorsTheProcessCannotUse) {
    onNewThread([] {
        const int processor = currentProcessor();
        ASSERT_TRUE(placeCurrentThread(Placement::Only, processor));
        for (const int unknown : {-1, 100000}) {
            EXPECT_FALSE(placeCurrentThread(Placement::Only, unknown)) << unknown;
            EXPECT_FALSE(placeCurrentThread(Placement::Elsewhere, unknown)) << unknown;
        }
        // The thread is where it was.
        EXPECT_TRUE(staysOn(processor));
    });
}

#ifdef __linux__
// Anywhere gives the thread back every processor the program was started with.
TEST(Placement, AnywhereGivesBackTheProcessorsOfTheProgram) {
    cpu_set_t program;
    ASSERT_EQ(sched_getaffinity(getpid(), sizeof program, &program), 0);
    onNewThread([&program] {
        ASSERT_TRUE(placeCurrentThread(Placement::Only, currentProcessor()));
        ASSERT_TRUE(placeCurrentThread(Placement::Anywhere));
        cpu_set_t now;
        ASSERT_EQ(sched_getaffinity(0, sizeof now, &now), 0);
        EXPECT_TRUE(CPU_EQUAL(&now, &program));
    });
}
#endif

}  // namespace
}  // namespace com::kelto::platform
