#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Network.h"

namespace com::kelto::platform {
namespace {

TEST(NetworkInterfaces, ListsTheMachinesWithLoopbackMarked) {
    std::vector<NetworkInterface> interfaces;
    ASSERT_NO_THROW(interfaces = networkInterfaces());
    const auto loopback = std::find_if(interfaces.begin(), interfaces.end(), [](const auto& nic) {
        return std::find(nic.ipv4.begin(), nic.ipv4.end(),
                         std::array<std::uint8_t, 4>{127, 0, 0, 1}) != nic.ipv4.end();
    });
    ASSERT_NE(loopback, interfaces.end()) << "no interface holds 127.0.0.1";
    EXPECT_TRUE(loopback->loopback) << loopback->name;
    EXPECT_FALSE(loopback->virtualSubInterface) << loopback->name;
}

}  // namespace
}  // namespace com::kelto::platform
