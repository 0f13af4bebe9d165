#include <winsock2.h>
// After winsock2.h, which they need.
#include <iphlpapi.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/Network.h"
#include "platform/windows_text.h"

namespace com::kelto::platform {

// GetAdaptersAddresses lists every adapter with its own addresses; Windows has no alias
// interfaces, so none is a sub-interface.
std::vector<NetworkInterface> networkInterfaces() {
    constexpr ULONG flags =
        GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    // The size the system asks for can grow between two calls while adapters come and go.
    ULONG size = 16 * 1024;
    std::vector<std::byte> storage;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 4 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        storage.resize(size);
        result =
            ::GetAdaptersAddresses(AF_INET, flags, nullptr,
                                   reinterpret_cast<IP_ADAPTER_ADDRESSES*>(storage.data()), &size);
    }
    if (result == ERROR_NO_DATA) {
        return {};
    }
    if (result != NO_ERROR) {
        throw std::system_error(static_cast<int>(result), std::system_category(),
                                "cannot list the network adapters");
    }
    std::vector<NetworkInterface> adapters;
    for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(storage.data());
         adapter != nullptr; adapter = adapter->Next) {
        NetworkInterface& listed = adapters.emplace_back();
        listed.name = toUtf8(adapter->FriendlyName != nullptr ? adapter->FriendlyName : L"");
        listed.loopback = adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
        listed.up = adapter->OperStatus == IfOperStatusUp;
        for (auto* unicast = adapter->FirstUnicastAddress; unicast != nullptr;
             unicast = unicast->Next) {
            const SOCKADDR* address = unicast->Address.lpSockaddr;
            if (address == nullptr || address->sa_family != AF_INET) {
                continue;
            }
            sockaddr_in ipv4;
            std::memcpy(&ipv4, address, sizeof(ipv4));
            std::array<std::uint8_t, 4> bytes;
            std::memcpy(bytes.data(), &ipv4.sin_addr, bytes.size());
            listed.ipv4.push_back(bytes);
        }
        const auto* first = adapter->PhysicalAddress;
        const auto* last =
            first + std::min<ULONG>(adapter->PhysicalAddressLength, MAX_ADAPTER_ADDRESS_LENGTH);
        if (std::any_of(first, last, [](BYTE byte) { return byte != 0; })) {
            listed.hardwareAddress.assign(first, last);
        }
    }
    return adapters;
}

}  // namespace com::kelto::platform
