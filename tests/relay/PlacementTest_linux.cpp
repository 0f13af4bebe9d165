#include <gtest/gtest.h>

#include <sched.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "FakeGameServer.h"
#include "RelayTestSupport.h"
#include "TestData.h"

namespace com::kelto::starter {
namespace {

using namespace std::chrono_literals;
using fixtures::FakeGameServer;

// The processors the thread of this process named `name` may run on.
std::optional<cpu_set_t> processorsOf(const std::string& name) {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string comm;
        std::getline(std::ifstream(task.path() / "comm"), comm);
        cpu_set_t set;
        if (comm == name &&
            sched_getaffinity(std::stoi(task.path().filename().string()), sizeof set, &set) == 0) {
            return set;
        }
    }
    return std::nullopt;
}

// The one processor both I/O threads are held on; -1 when they are not held on one together.
int sharedProcessor() {
    const auto client = processorsOf("Client-Thread");
    const auto server = processorsOf("Server-Thread");
    if (!client || !server || CPU_COUNT(&*client) != 1 || !CPU_EQUAL(&*client, &*server)) {
        return -1;
    }
    for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
        if (CPU_ISSET(processor, &*client)) {
            return processor;
        }
    }
    return -1;
}

bool serverThreadAvoids(int processor) {
    const auto server = processorsOf("Server-Thread");
    return server && CPU_COUNT(&*server) > 0 && !CPU_ISSET(processor, &*server);
}

class RelayPlacement : public RelayTest {
protected:
    void SetUp() override {
        RelayTest::SetUp();
        cpu_set_t program;
        ASSERT_EQ(sched_getaffinity(getpid(), sizeof program, &program), 0);
        if (CPU_COUNT(&program) < 2) {
            GTEST_SKIP() << "one processor: the threads have nowhere else to go";
        }
        ASSERT_TRUE(startEchoing(proxy_, server_, game_));
    }

    // The server sends `count` bytes, and the game client's echo of them comes back.
    void roundTrip(std::size_t count) {
        const auto bytes = fixtures::randomBytes(count, static_cast<std::uint32_t>(sent_));
        sent_ += count;
        server_.send(bytes);
        ASSERT_TRUE(server_.awaitReceived(sent_, 20s)) << "waited for the echo";
    }

    FakeGameServer server_;
    GameProxy proxy_;
    std::unique_ptr<platform::Process> game_;
    std::size_t sent_ = 0;
};

TEST_F(RelayPlacement, SharesOneProcessorBetweenTransfersAndTwoDuringOne) {
    ASSERT_NO_FATAL_FAILURE(roundTrip(64));
    const int shared = sharedProcessor();
    ASSERT_GE(shared, 0) << "the I/O threads do not share one processor";

    // A transfer: Server-Thread leaves the shared processor while it lasts.
    const auto transfer = fixtures::randomBytes(1 << 20, 7);
    server_.send(transfer);
    sent_ += transfer.size();
    bool avoided = false;
    while (!server_.awaitReceived(sent_, 1ms)) {
        avoided = avoided || serverThreadAvoids(shared);
    }
    EXPECT_TRUE(avoided || serverThreadAvoids(shared))
        << "Server-Thread stayed on the shared processor during the transfer";

    // Small chunks once the transfer is over bring both back.
    std::this_thread::sleep_for(GameProxy::TRANSFER_OVER * 2);
    ASSERT_NO_FATAL_FAILURE(roundTrip(64));
    EXPECT_EQ(sharedProcessor(), shared);
}

}  // namespace
}  // namespace com::kelto::starter
