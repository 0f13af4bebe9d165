#include "starter/account/ServerLine.h"

#include "starter/account/TextPieces.h"

namespace com::kelto::starter {

std::optional<ServerLine> parseServerLine(std::string_view line) {
    if (line.find(',') == std::string_view::npos || line.find('/') == std::string_view::npos) {
        return std::nullopt;
    }
    const auto parts = splitAt(line, ',');
    if (parts.size() < 2) {
        return std::nullopt;
    }
    const auto address = splitAt(parts[1], '/');
    if (address.empty()) {
        return std::nullopt;
    }
    const auto port = parseDecimal<std::int32_t>(address[0]);
    if (!port || address.size() < 2) {
        return std::nullopt;
    }
    return ServerLine{std::string(address[1]), std::string(parts[0]), *port};
}

}  // namespace com::kelto::starter
