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

constexpr const char* RELAY_THREADS[] = {"Client-Thread", "Server-Thread", "Worker-Thread"};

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

// The relay runs beside a game that keeps processors busy: a thread held on one of them could
// not leave it, so each of its threads may run wherever the program may.
class RelayPlacement : public RelayTest {
protected:
    void SetUp() override {
        RelayTest::SetUp();
        ASSERT_EQ(sched_getaffinity(getpid(), sizeof program_, &program_), 0);
        if (CPU_COUNT(&program_) < 2) {
            GTEST_SKIP() << "one processor: a thread held on it runs where it would anyway";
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

    // The first relay thread that may not run on every processor of the program, or null.
    const char* heldThread() {
        for (const char* name : RELAY_THREADS) {
            const auto set = processorsOf(name);
            if (!set || !CPU_EQUAL(&*set, &program_)) {
                return name;
            }
        }
        return nullptr;
    }

    cpu_set_t program_;
    FakeGameServer server_;
    GameProxy proxy_;
    std::unique_ptr<platform::Process> game_;
    std::size_t sent_ = 0;
};

TEST_F(RelayPlacement, HoldsNoThreadOnAProcessorBeforeDuringOrAfterATransfer) {
    ASSERT_NO_FATAL_FAILURE(roundTrip(64));
    EXPECT_EQ(heldThread(), nullptr) << "between transfers";

    const auto transfer = fixtures::randomBytes(1 << 20, 7);
    server_.send(transfer);
    sent_ += transfer.size();
    const char* held = nullptr;
    while (!server_.awaitReceived(sent_, 1ms)) {
        held = held ? held : heldThread();
    }
    EXPECT_EQ(held, nullptr) << "during the transfer";

    // Small chunks after the transfer, as a game's traffic goes on.
    for (int i = 0; i < 20; ++i) {
        ASSERT_NO_FATAL_FAILURE(roundTrip(64));
    }
    EXPECT_EQ(heldThread(), nullptr) << "after the transfer";
}

}  // namespace
}  // namespace com::kelto::starter
