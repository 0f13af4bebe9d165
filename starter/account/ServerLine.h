#pragma once

// One line of a login reply's `servers`: where a game server is and what the list calls it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace com::kelto::starter {

struct ServerLine {
    std::string areaName;
    std::string ip;  // the host, a name or an address, as the line gives it
    std::int32_t port = 0;
    friend bool operator==(const ServerLine&, const ServerLine&) = default;
};

// The server of a line "host,port/area name", as in 10.0.0.5,7000/一区, or nothing when the
// line is not usable. The host is all before the first ","; of what follows up to the next ","
// the port is the part before the first "/", a signed 32-bit decimal number (optional "+" or
// "-", ASCII digits, not checked against the port range), and the area name the part after it
// up to the next "/". Nothing is trimmed. Pieces after those are ignored, and empty pieces at
// the end of the line or of its second part do not count.
std::optional<ServerLine> parseServerLine(std::string_view line);

}  // namespace com::kelto::starter
