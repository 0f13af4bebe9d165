// Per-user data protection on this system's own service: what goes in comes back out, and a
// damaged blob opens to nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/DataProtection.h"
#include "tests/platform/ProtectionChecks.h"
#include "tests/support/NamedRows.h"

namespace com::kelto::platform {
namespace {

using ::kelto::test::PrintTo;
using test::bytes;
using test::expectUnreadable;

// What 64 KiB of distinct-looking text gives, longer than any password.
std::string longText() {
    std::string text;
    for (int i = 0; text.size() < 64 * 1024; ++i) {
        text += std::to_string(i) + ",";
    }
    return text;
}

struct RoundTripCase {
    const char* name;
    std::string data;
};

class ProtectedData : public testing::TestWithParam<RoundTripCase> {};

TEST_P(ProtectedData, OpensToWhatWasProtected) {
    const std::vector<std::uint8_t> data = bytes(GetParam().data);
    const std::vector<std::uint8_t> blob = protectData(data);
    if (!data.empty()) {
        EXPECT_EQ(std::search(blob.begin(), blob.end(), data.begin(), data.end()), blob.end())
            << "the data stands in the blob in clear";
    }
    EXPECT_EQ(unprotectData(blob), data);
}

INSTANTIATE_TEST_SUITE_P(Texts, ProtectedData,
                         testing::Values(RoundTripCase{"empty", ""},
                                         RoundTripCase{"ascii", "correct horse battery staple"},
                                         RoundTripCase{"cjk", "龙卫相关：密码 ＂全角＂"},
                                         RoundTripCase{"spaces_around", "  pass word  "},
                                         RoundTripCase{"long", longText()}),
                         [](const auto& row) { return std::string(row.param.name); });

struct DamageCase {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
};

class DamagedBlob : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedBlob, IsRefused) {
    std::vector<std::uint8_t> blob = protectData(bytes("secret"));
    GetParam().damage(blob);
    expectUnreadable(blob);
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedBlob,
    testing::Values(DamageCase{"last_byte_flipped", [](auto& blob) { blob.back() ^= 0x01; }},
                    DamageCase{"last_byte_cut", [](auto& blob) { blob.pop_back(); }},
                    DamageCase{"half_cut", [](auto& blob) { blob.resize(blob.size() / 2); }},
                    DamageCase{"nothing_left", [](auto& blob) { blob.clear(); }}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace com::kelto::platform
