#pragma once

// The relay tests' common ground: a scratch working directory with the fake game client at
// the game client's path, the relay's log captured, and a relay that records every chunk it
// hands to a decoder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "Arguments.h"
#include "FakeGameServer.h"
#include "TestSupport.h"
#include "platform/ThreadName.h"
#include "starter/relay/GameProxy.h"

namespace com::kelto::starter {

using Bytes = std::vector<std::uint8_t>;

struct Chunk {
    std::string decoder;
    std::string thread;
    Bytes bytes;
};

class RecordingProxy : public GameProxy {
public:
    ~RecordingProxy() override { awaitTermination(); }

    std::vector<Chunk> chunks() const {
        const std::lock_guard lock(lock_);
        return chunks_;
    }
    std::size_t decodedBytes() const {
        const std::lock_guard lock(lock_);
        return decoded_;
    }

protected:
    void decode(PacketDecoder& decoder, std::span<std::uint8_t> chunk) override {
        {
            const std::lock_guard lock(lock_);
            chunks_.push_back({decoder.getName(), platform::currentThreadName(),
                               Bytes(chunk.begin(), chunk.end())});
            decoded_ += chunk.size();
        }
        GameProxy::decode(decoder, chunk);
    }

private:
    mutable std::mutex lock_;
    std::vector<Chunk> chunks_;
    std::size_t decoded_ = 0;
};

inline int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The argument string the game client is started with.
inline std::string gameArgument(const std::string& area, int port, const std::string& ticket) {
    const std::string at = std::to_string(port);
    return "-wegame=1,1,127.0.0.1," + at + ",1,1,127.0.0.1," + at + "," + area +
           " /ip:1,1,127.0.0.1 /port:" + at + " /ticket:" + ticket + " /AreaName:" + area;
}

class RelayTest : public testing::Test {
protected:
    void SetUp() override { testing::internal::CaptureStdout(); }

    void TearDown() override {
        if (HasFailure() || IsSkipped()) {
            std::cerr << "The relay printed:\n" << log();
        }
        log();
    }

    // Everything printed since the test began, with plain line feeds; the capture ends with the
    // first call.
    const std::string& log() {
        if (!log_) {
            log_ = testing::internal::GetCapturedStdout();
            std::erase(*log_, '\r');
        }
        return *log_;
    }

    void installGameClient() {
        std::filesystem::create_directories(
            std::filesystem::path(GameProxy::GAME_CLIENT).parent_path());
        std::filesystem::copy_file(client_, GameProxy::GAME_CLIENT);
    }

    // Starts `proxy` towards `server` with a game client that sends back whatever the server
    // sends, and waits for the relay's connection to the server.
    testing::AssertionResult startEchoing(GameProxy& proxy, fixtures::FakeGameServer& server,
                                          std::unique_ptr<platform::Process>& client) {
        installGameClient();
        client = proxy.start(ServerInfo("一区", "127.0.0.1", server.port(), "echo"));
        if (!client) {
            return testing::AssertionFailure() << "the relay did not start";
        }
        if (!server.awaitConnection(std::chrono::seconds(20))) {
            return testing::AssertionFailure() << "waited 20 s for the relay to connect";
        }
        return testing::AssertionSuccess();
    }

    // What the fake client recorded of its start.
    testing::AssertionResult awaitClientRecord(fixtures::Recorded& recorded) {
        // Under wine the file can be seen a moment before it can be opened, so the wait is for
        // a record that reads.
        return fixtures::eventually(
            [&recorded] {
                try {
                    recorded = fixtures::readRecord("client-arguments");
                    return true;
                } catch (const std::exception&) {
                    return false;
                }
            },
            std::chrono::seconds(20), "the game client to record its arguments");
    }

    // The relay's port, read from the game client's argument.
    int relayPort() {
        fixtures::Recorded recorded;
        if (!awaitClientRecord(recorded) || recorded.arguments.size() != 1) {
            ADD_FAILURE() << "no argument of the game client";
            return 0;
        }
        const std::string& argument = recorded.arguments.front();
        return std::stoi(argument.substr(argument.find("/port:") + 6));
    }

private:
    static const std::filesystem::path& fakeGameClient() {
        static const std::filesystem::path program =
            fixtures::fixtureProgram(KELTO_FAKE_GAME_CLIENT);
        return program;
    }

    // Made absolute before the working directory changes.
    std::filesystem::path client_ = fakeGameClient();
    fixtures::ScratchDirectory scratch_;
    std::optional<std::string> log_;
};

}  // namespace com::kelto::starter
