#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/Network.h"

namespace com::kelto::starter {

// The three identifiers of this machine that go with every login and registration. Each is
// queried anew on every call, never throws, and gives "unknown" when the machine does not
// tell it. The two tool queries wait at most InfoUtils::TOOL_LIMIT for the tool.
class InfoUtils {
public:
    static constexpr const char* UNKNOWN = "unknown";
    // How long a query waits for `wmic` before it gives up with "unknown", so that a tool that
    // hangs keeps the window from answering for this long and no longer.
    static constexpr std::chrono::seconds TOOL_LIMIT{5};

    // The hardware address of the interface that carries the machine's private IPv4 address,
    // as lower-case hexadecimal byte pairs joined by "-" (00-1a-2b-3c-4d-5e).
    static std::string getLocalMacAddress();
    // The processor id `wmic cpu get ProcessorId` prints, trimmed.
    static std::string getCPUSerialNumber();
    // The caption (model) of the first drive `wmic diskdrive get Caption` lists, trimmed.
    static std::string getDiskSerialNumber();

    InfoUtils() = delete;
};

// getLocalMacAddress over a given interface list: the first interface that is no alias, no
// loopback, up, and has an IPv4 address in 10/8, 172.16/12 or 192.168/16 is chosen. Its
// hardware address, or "unknown" when it has none (later interfaces are not looked at) or when
// none is chosen.
std::string localMacAddress(const std::vector<platform::NetworkInterface>& interfaces);

}  // namespace com::kelto::starter
