#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include "platform/Network.h"

namespace com::kelto::platform {
namespace {

NetworkInterface& named(std::vector<NetworkInterface>& interfaces, const std::string& name) {
    const auto found = std::find_if(interfaces.begin(), interfaces.end(),
                                    [&](const auto& known) { return known.name == name; });
    if (found != interfaces.end()) {
        return *found;
    }
    NetworkInterface& added = interfaces.emplace_back();
    added.name = name;
    return added;
}

}  // namespace

// getifaddrs lists one entry per address: the devices' link-layer (AF_PACKET) entries, which
// carry the hardware addresses, then the IPv4 and IPv6 ones. An IPv4 address added under a
// label ("eth0:1") comes with that label as its name, and the label is taken as an interface
// of its own, an alias of the device before the colon.
std::vector<NetworkInterface> networkInterfaces() {
    ifaddrs* listed = nullptr;
    if (::getifaddrs(&listed) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot list the interfaces");
    }
    const std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> owned(listed, &::freeifaddrs);
    std::vector<NetworkInterface> interfaces;
    for (const ifaddrs* entry = listed; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_name == nullptr) {
            continue;
        }
        NetworkInterface& interface = named(interfaces, entry->ifa_name);
        interface.virtualSubInterface = interface.name.find(':') != std::string::npos;
        interface.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        // Switched on and with a working link: an adapter without carrier carries nothing.
        interface.up = (entry->ifa_flags & IFF_UP) != 0 && (entry->ifa_flags & IFF_RUNNING) != 0;
        if (entry->ifa_addr == nullptr) {
            continue;
        }
        if (entry->ifa_addr->sa_family == AF_INET) {
            sockaddr_in address;
            std::memcpy(&address, entry->ifa_addr, sizeof(address));
            std::array<std::uint8_t, 4> bytes;
            std::memcpy(bytes.data(), &address.sin_addr, bytes.size());
            interface.ipv4.push_back(bytes);
        } else if (entry->ifa_addr->sa_family == AF_PACKET) {
            sockaddr_ll link;
            std::memcpy(&link, entry->ifa_addr, sizeof(link));
            const auto* first = link.sll_addr;
            const auto* last = first + std::min<std::size_t>(link.sll_halen, sizeof(link.sll_addr));
            if (std::any_of(first, last, [](std::uint8_t byte) { return byte != 0; })) {
                interface.hardwareAddress.assign(first, last);
            }
        }
    }
    return interfaces;
}

}  // namespace com::kelto::platform
