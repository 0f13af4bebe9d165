// The Linux blob, opened on a keyring of libsecret's file backend that belongs to this test
// program alone: each change to any part of the envelope is refused, and so is a blob of the
// Windows service.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DataProtection.h"
#include "platform/ProtectionEnvelope.h"
#include "tests/platform/ProtectionChecks.h"
#include "tests/support/KeyringFile.h"

namespace com::kelto::platform {
namespace {

using test::expectUnreadable;

// A keyring of this test program's own, in a folder that goes with it.
class KeyringFile : public testing::Environment {
public:
    void SetUp() override {
        std::string folder = (std::filesystem::temp_directory_path() / "kelto-keyring-XXXXXX");
        ASSERT_NE(::mkdtemp(folder.data()), nullptr);
        folder_ = folder;
        ::kelto::test::useKeyringFile(folder, "keyring test password");
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

private:
    std::filesystem::path folder_;
};

[[maybe_unused]] testing::Environment* const keyringFile =
    testing::AddGlobalTestEnvironment(new KeyringFile);

const std::vector<std::uint8_t> SECRET = {'s', 'e', 'c', 'r', 'e', 't'};

std::vector<std::uint8_t> fromHex(std::string_view hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
        bytes.push_back(
            static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(at, 2)), nullptr, 16)));
    }
    return bytes;
}

// The part of the envelope that byte `at` of a blob of SECRET belongs to.
const char* partAt(std::size_t at) {
    constexpr std::size_t magic = 4, version = 1, nonce = 12;
    if (at < magic) {
        return "magic";
    }
    if (at < magic + version) {
        return "version";
    }
    if (at < magic + version + nonce) {
        return "nonce";
    }
    return at < magic + version + nonce + SECRET.size() ? "ciphertext" : "tag";
}

TEST(LinuxBlob, EveryTruncationIsRefused) {
    const std::vector<std::uint8_t> blob = protectData(SECRET);
    for (std::size_t kept = 0; kept < blob.size(); ++kept) {
        SCOPED_TRACE("kept " + std::to_string(kept) + " bytes");
        expectUnreadable({blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(kept)});
    }
}

TEST(LinuxBlob, AFlippedByteInAnyPartIsRefused) {
    const std::vector<std::uint8_t> blob = protectData(SECRET);
    ASSERT_EQ(std::string(partAt(blob.size() - 1)), "tag");
    for (std::size_t at = 0; at < blob.size(); ++at) {
        SCOPED_TRACE(std::string(partAt(at)) + " byte " + std::to_string(at));
        std::vector<std::uint8_t> damaged = blob;
        damaged[at] ^= 0x80;
        expectUnreadable(damaged);
    }
}

TEST(LinuxBlob, ABlobOfTheWindowsServiceIsRefused) {
    // "password" as CryptProtectData gave it under wine: a version, the provider's id, and so on.
    const char* hex =
        "0100000057696e652043727970743332206f6b000100000057696e652043727970743332206f6b0000000000"
        "02000000000003660000a80000001000000057696e652043727970743332206f6b0000000000048000"
        "00a000000010000000f669093c9f7c963f1652fc9013d1ac8e10000000b27c5a9afce609349e676d6f"
        "693691c1140000005baa61e4c9b93f3f0682250b6cf8331b7ee68fd8";
    const std::vector<std::uint8_t> blob = fromHex(hex);
    ASSERT_EQ(blob.size(), 154u);
    expectUnreadable(blob);
}

// The envelope that stored files hold, as another implementation of AES-256-GCM makes it: the
// key 00 01 … 1f, the nonce 64 65 … 6f, "secret", the magic and the version authenticated.
TEST(LinuxBlob, AnEnvelopeOfAKnownKeyAndNonceOpens) {
    const std::vector<std::uint8_t> blob =
        fromHex("4b445042016465666768696a6b6c6d6e6f3b7ebd141c9dcfe0f172ffe59a259953ab8bbdecac7d");
    EnvelopeKey key;
    for (std::size_t i = 0; i < key.bytes.size(); ++i) {
        key.bytes[i] = static_cast<std::uint8_t>(i);
    }
    EXPECT_EQ(openEnvelope(blob, key), SECRET);
    key.bytes[0] ^= 1;
    EXPECT_THROW(openEnvelope(blob, key), DataProtectionError);
}

}  // namespace
}  // namespace com::kelto::platform
