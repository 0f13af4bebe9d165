// The per-user protection against a real keyring daemon, on the session bus this test runs
// under (dbus-run-session): launchers starting at once share one key, calls that share a
// deadline wait out a daemon that hangs once, and a locked keyring is refused without a prompt.

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "TestSupport.h"
#include "platform/DataProtection.h"
#include "platform/Process.h"
#include "tests/platform/ProtectionChecks.h"
#include "tests/support/KeyringDaemon.h"

namespace com::kelto::platform {
namespace {

using namespace std::chrono_literals;
using ::kelto::test::KeyringDaemon;
using ::kelto::test::secretServiceOnBus;
using Kind = DataProtectionError::Kind;

// The protection of `text` as a launcher of its own made it: the blob's bytes, none when it
// printed none.
class ProtectingLauncher {
public:
    explicit ProtectingLauncher(const std::string& text)
        : process_(Process::start({KELTO_PROTECT_TEXT, text}, {.readOutput = true})) {}

    std::vector<std::uint8_t> blob() {
        std::string hex;
        std::array<char, 512> chunk;
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (const std::size_t got = process_->readOutput(chunk, deadline)) {
            hex.append(chunk.data(), got);
        }
        std::vector<std::uint8_t> bytes;
        for (std::size_t at = 0; at + 1 < hex.size() && hex[at] != '\n'; at += 2) {
            bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(at, 2), nullptr, 16)));
        }
        return bytes;
    }

private:
    std::unique_ptr<Process> process_;
};

TEST(KeyringDaemonSmoke, LaunchersShareOneKeyAHungDaemonIsWaitedOutOnceALockedOneRefused) {
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr)
        << "needs a session bus of its own: run it under dbus-run-session";
    ASSERT_FALSE(secretServiceOnBus()) << "another keyring daemon is on this bus already";

    fixtures::ScratchDirectory home;
    const std::filesystem::path runtime = home.path() / "run";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::unsetenv("SECRET_BACKEND");
    // The daemon would show its prompts there.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");

    const KeyringDaemon daemon(home.path());
    ASSERT_TRUE(fixtures::eventually(secretServiceOnBus, 10s, "the keyring daemon on the bus"));

    // Each finds no key at first; the lock lets only one of them make it.
    std::vector<ProtectingLauncher> launchers;
    for (int i = 0; i < 4; ++i) {
        launchers.emplace_back("secret " + std::to_string(i));
    }
    std::vector<std::vector<std::uint8_t>> blobs;
    for (std::size_t i = 0; i < launchers.size(); ++i) {
        blobs.push_back(launchers[i].blob());
        ASSERT_FALSE(blobs.back().empty()) << "launcher " << i << " protected nothing";
    }
    for (std::size_t i = 0; i < blobs.size(); ++i) {
        try {
            EXPECT_EQ(unprotectData(blobs[i]), test::bytes("secret " + std::to_string(i)))
                << "launcher " << i;
        } catch (const DataProtectionError& error) {
            ADD_FAILURE() << "the blob of launcher " << i << " does not open: " << error.what();
        }
    }

    // The daemon hangs: an unprotection waits for it until its deadline, and a protection that
    // shares the deadline gives up at once, so that together they wait one limit, not two.
    daemon.stop();
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + PROTECTION_LIMIT;
    for (const bool protecting : {false, true}) {
        SCOPED_TRACE(protecting ? "protect" : "unprotect");
        try {
            if (protecting) {
                protectData(test::bytes("secret"), deadline);
            } else {
                unprotectData(blobs.front(), deadline);
            }
            ADD_FAILURE() << "the hung keyring answered";
        } catch (const DataProtectionError& hung) {
            EXPECT_EQ(hung.kind, Kind::unavailable) << hung.what();
        }
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, PROTECTION_LIMIT) << "the keyring did not hang";
    EXPECT_LT(waited, PROTECTION_LIMIT + 500ms) << "the protection waited again";
    daemon.resume();

    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    ASSERT_NE(service, nullptr) << error->message;
    SecretCollection* collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    ASSERT_NE(collection, nullptr);
    GList* objects = g_list_append(nullptr, collection);
    ASSERT_EQ(secret_service_lock_sync(service, objects, nullptr, nullptr, &error), 1);
    g_list_free(objects);
    g_object_unref(collection);
    g_object_unref(service);

    // Unlocking would need the user's password: a prompt, which must not come. The keyring is
    // refused instead, within the bound of its calls.
    const auto before = std::chrono::steady_clock::now();
    for (const bool protecting : {true, false}) {
        SCOPED_TRACE(protecting ? "protect" : "unprotect");
        try {
            if (protecting) {
                protectData(test::bytes("secret"));
            } else {
                unprotectData(blobs.front());
            }
            ADD_FAILURE() << "the locked keyring was used";
        } catch (const DataProtectionError& refused) {
            EXPECT_EQ(refused.kind, Kind::unavailable) << refused.what();
        }
    }
    EXPECT_LT(std::chrono::steady_clock::now() - before, 20s);
}

}  // namespace
}  // namespace com::kelto::platform
