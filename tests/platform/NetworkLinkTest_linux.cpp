#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/Network.h"

namespace com::kelto::platform {
namespace {

constexpr const char* kTap = "kelto-tap0";

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s: %s\n", what, std::strerror(errno));
    std::_Exit(1);
}

// Makes `kTap` or attaches to it; the descriptor, which holds the link while it is open.
int openTap() {
    const int tap = ::open("/dev/net/tun", O_RDWR);
    if (tap < 0) {
        fail("cannot open /dev/net/tun");
    }
    ifreq request{};
    std::strncpy(request.ifr_name, kTap, IFNAMSIZ - 1);
    request.ifr_flags = IFF_TAP | IFF_NO_PI;
    if (::ioctl(tap, TUNSETIFF, &request) != 0) {
        fail("cannot make the tap interface");
    }
    return tap;
}

std::optional<NetworkInterface> listedTap() {
    const auto interfaces = networkInterfaces();
    const auto found = std::find_if(interfaces.begin(), interfaces.end(),
                                    [](const auto& nic) { return nic.name == kTap; });
    return found != interfaces.end() ? std::optional(*found) : std::nullopt;
}

// The kernel passes a link change on in the background (until then a new interface's link state
// is unknown, which counts as a link), so the state is awaited.
void awaitTap(bool up, const char* what) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (listedTap().value_or(NetworkInterface{}).up != up) {
        if (std::chrono::steady_clock::now() >= limit) {
            std::fprintf(stderr, "waited 10 s for %s\n", what);
            std::_Exit(1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// In a network namespace of its own: a tap interface with a private address, switched on but
// with nobody on its other end, so without link, then with a reader attached, so with link.
void switchedOnThenLinked() {
    if (::unshare(CLONE_NEWNET) != 0) {
        fail("cannot make a network namespace");
    }
    const int made = openTap();
    if (::ioctl(made, TUNSETPERSIST, 1) != 0) {
        fail("cannot keep the tap interface");
    }
    ::close(made);

    const int control = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, kTap, IFNAMSIZ - 1);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(0x0A4D0001);  // 10.77.0.1
    std::memcpy(&request.ifr_addr, &address, sizeof(address));
    if (::ioctl(control, SIOCSIFADDR, &request) != 0) {
        fail("cannot give the tap interface its address");
    }
    if (::ioctl(control, SIOCGIFFLAGS, &request) != 0) {
        fail("cannot read the tap interface's flags");
    }
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    if (::ioctl(control, SIOCSIFFLAGS, &request) != 0) {
        fail("cannot switch the tap interface on");
    }

    const auto listed = listedTap();
    if (!listed || listed->ipv4.empty() || listed->hardwareAddress.empty()) {
        std::fprintf(stderr, "the tap interface is not listed with its addresses\n");
        std::_Exit(1);
    }
    awaitTap(false, "the interface switched on without link to count as not up");
    const int reader = openTap();
    awaitTap(true, "the interface with link to count as up");
    ::close(reader);
    std::_Exit(0);
}

TEST(NetworkInterfaces, CountAsUpOnlyWithAWorkingLink) {
    if (::geteuid() != 0 || !std::filesystem::exists("/dev/net/tun")) {
        GTEST_SKIP() << "making an interface needs root and /dev/net/tun";
    }
    EXPECT_EXIT(switchedOnThenLinked(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace com::kelto::platform
