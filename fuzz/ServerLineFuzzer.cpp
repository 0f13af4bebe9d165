// Parses arbitrary bytes as a server line. Parsing never fails, and what it gives is the line's
// own start: the host, a comma, the port as written, a slash and the area name.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "starter/account/ServerLine.h"

using namespace com::kelto::starter;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const auto server = parseServerLine(line);
    if (!server) {
        return 0;
    }
    if (server->ip.find(',') != std::string::npos ||
        server->areaName.find_first_of(",/") != std::string::npos ||
        !line.starts_with(server->ip + ","))
        std::abort();
    std::string_view rest = line.substr(server->ip.size() + 1);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos)
        std::abort();
    std::string_view port = rest.substr(0, slash);
    if (port.starts_with('+'))
        port.remove_prefix(1);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (error != std::errc{} || end != port.data() + port.size() || value != server->port ||
        !rest.substr(slash + 1).starts_with(server->areaName))
        std::abort();
    return 0;
}
