#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "starter/account/InfoUtils.h"
#include "tests/support/NamedRows.h"

namespace com::kelto::starter {
namespace {

using platform::NetworkInterface;
using Ipv4 = std::array<std::uint8_t, 4>;

using ::kelto::test::PrintTo;

const std::vector<std::uint8_t> kFirstMac{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
const std::vector<std::uint8_t> kSecondMac{0x0A, 0xFF, 0x01, 0x10, 0xA0, 0x0F};
const std::string kFirst = "00-1a-2b-3c-4d-5e";
const std::string kSecond = "0a-ff-01-10-a0-0f";

// An adapter that is up, no alias and no loopback.
NetworkInterface adapter(std::vector<Ipv4> ipv4, std::vector<std::uint8_t> mac) {
    return {.name = "eth", .up = true, .ipv4 = std::move(ipv4), .hardwareAddress = std::move(mac)};
}
NetworkInterface down(NetworkInterface nic) {
    nic.up = false;
    return nic;
}
NetworkInterface alias(NetworkInterface nic) {
    nic.virtualSubInterface = true;
    return nic;
}
NetworkInterface loopback(NetworkInterface nic) {
    nic.loopback = true;
    return nic;
}

struct MacCase {
    const char* name;
    std::vector<NetworkInterface> interfaces;
    std::string expected;
};

class LocalMacAddress : public testing::TestWithParam<MacCase> {};

TEST_P(LocalMacAddress, IsThatOfTheFirstUpAdapterWithAPrivateAddress) {
    EXPECT_EQ(localMacAddress(GetParam().interfaces), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Selection, LocalMacAddress,
    testing::Values(
        MacCase{"no_interfaces", {}, "unknown"},
        MacCase{"private_address", {adapter({{192, 168, 1, 20}}, kFirstMac)}, kFirst},
        MacCase{"bytes_in_lower_case_pairs", {adapter({{10, 1, 2, 3}}, kSecondMac)}, kSecond},
        MacCase{"every_byte_whatever_the_length",
                {adapter({{10, 1, 2, 3}}, {0x02, 0x00, 0x5E, 0x10, 0x00, 0x00, 0x00, 0x01})},
                "02-00-5e-10-00-00-00-01"},
        MacCase{"public_only", {adapter({{8, 8, 8, 8}}, kFirstMac)}, "unknown"},
        MacCase{"link_local_only", {adapter({{169, 254, 7, 9}}, kFirstMac)}, "unknown"},
        MacCase{"ipv6_only", {adapter({}, kFirstMac)}, "unknown"},
        MacCase{
            "loopback_address_on_an_adapter", {adapter({{127, 0, 0, 1}}, kFirstMac)}, "unknown"},
        MacCase{
            "private_after_other_addresses_of_the_same_adapter",
            {adapter({{127, 0, 0, 2}, {8, 8, 4, 4}, {169, 254, 1, 1}, {172, 20, 0, 5}}, kFirstMac)},
            kFirst},
        MacCase{"two_private_up_adapters_first_wins",
                {adapter({{192, 168, 0, 2}}, kFirstMac), adapter({{10, 0, 0, 2}}, kSecondMac)},
                kFirst},
        MacCase{"public_adapter_before_a_private_one",
                {adapter({{8, 8, 8, 8}}, kFirstMac), adapter({{10, 0, 0, 2}}, kSecondMac)},
                kSecond},
        MacCase{"first_qualifying_without_hardware_address_ends_the_search",
                {adapter({{10, 8, 0, 1}}, {}), adapter({{192, 168, 1, 2}}, kSecondMac)},
                "unknown"},
        MacCase{
            "down_adapter_skipped",
            {down(adapter({{192, 168, 1, 2}}, kFirstMac)), adapter({{10, 0, 0, 2}}, kSecondMac)},
            kSecond},
        MacCase{
            "alias_skipped",
            {alias(adapter({{192, 168, 1, 2}}, kFirstMac)), adapter({{10, 0, 0, 2}}, kSecondMac)},
            kSecond},
        MacCase{
            "loopback_skipped",
            {loopback(adapter({{10, 0, 0, 1}}, kFirstMac)), adapter({{10, 0, 0, 2}}, kSecondMac)},
            kSecond},
        // A skipped adapter without hardware address does not end the search.
        MacCase{"skipped_adapter_without_hardware_address",
                {down(adapter({{10, 0, 0, 1}}, {})), adapter({{10, 0, 0, 2}}, kSecondMac)},
                kSecond}),
    [](const auto& info) { return std::string(info.param.name); });

struct RangeCase {
    const char* name;
    Ipv4 address;
    bool chosen;
};

class PrivateRanges : public testing::TestWithParam<RangeCase> {};

TEST_P(PrivateRanges, ChooseAnAdapterOnlyInside) {
    EXPECT_EQ(localMacAddress({adapter({GetParam().address}, kFirstMac)}),
              GetParam().chosen ? kFirst : "unknown");
}

INSTANTIATE_TEST_SUITE_P(Borders, PrivateRanges,
                         testing::Values(RangeCase{"below_10", {9, 255, 255, 255}, false},
                                         RangeCase{"first_of_10", {10, 0, 0, 0}, true},
                                         RangeCase{"last_of_10", {10, 255, 255, 255}, true},
                                         RangeCase{"above_10", {11, 0, 0, 0}, false},
                                         RangeCase{"below_172_16", {172, 15, 255, 255}, false},
                                         RangeCase{"first_of_172_16", {172, 16, 0, 0}, true},
                                         RangeCase{"last_of_172_16", {172, 31, 255, 255}, true},
                                         RangeCase{"above_172_16", {172, 32, 0, 0}, false},
                                         RangeCase{"below_192_168", {192, 167, 255, 255}, false},
                                         RangeCase{"first_of_192_168", {192, 168, 0, 0}, true},
                                         RangeCase{"last_of_192_168", {192, 168, 255, 255}, true},
                                         RangeCase{"above_192_168", {192, 169, 0, 0}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace com::kelto::starter
