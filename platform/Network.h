#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace com::kelto::platform {

// One network interface as the system reports it.
struct NetworkInterface {
    std::string name{};
    // An alias of another interface rather than a device of its own. Linux: an address label
    // such as "eth0:1". Windows has no such interfaces (an adapter's further addresses are its
    // own), so none is.
    bool virtualSubInterface = false;
    bool loopback = false;
    // Switched on and with a working link (Linux: IFF_UP and IFF_RUNNING; Windows: OperStatus
    // up).
    bool up = false;
    // Its IPv4 addresses in the order the system lists them, each in network byte order.
    std::vector<std::array<std::uint8_t, 4>> ipv4{};
    // Empty when it has none (a tunnel, say); an address of only zero bytes counts as none.
    std::vector<std::uint8_t> hardwareAddress{};
};

// The machine's network interfaces in the order the system reports them.
// Throws std::system_error when the system cannot list them.
std::vector<NetworkInterface> networkInterfaces();

}  // namespace com::kelto::platform
