#pragma once

// What holds for every reply and server line, however malformed; shared by the targets that
// reach them. Each check aborts, which the fuzzer reports, when its property does not hold.

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "starter/account/AccountProtocol.h"
#include "starter/account/ServerLine.h"

namespace com::kelto::starter::fuzz {

// Reads `body` as a login reply and as a registration reply, which never fails, and returns
// the login's outcome. The two readings agree: a login succeeds only with a ticket and server
// lines, none of which holds a line feed, and only where the same reply would also register;
// a refusal shows the same message to both windows.
inline LoginOutcome checkReadings(const std::optional<std::string>& body) {
    const LoginOutcome login = readLoginReply(body);
    const RegistrationOutcome registration = readRegistrationReply(body);
    if (const auto* loggedIn = std::get_if<LoggedIn>(&login)) {
        if (loggedIn->ticket.empty() || loggedIn->servers.empty() ||
            !std::holds_alternative<Registered>(registration))
            std::abort();
        for (const auto& line : loggedIn->servers) {
            if (line.find('\n') != std::string::npos)
                std::abort();
        }
    }
    const auto* loginFailed = std::get_if<Failed>(&login);
    const auto* registrationFailed = std::get_if<Failed>(&registration);
    if (loginFailed != nullptr && registrationFailed != nullptr &&
        loginFailed->text != registrationFailed->text)
        std::abort();
    return login;
}

// Parses `line` as a server line, which never fails, and returns what it gives: the line's own
// start, the host, a comma, the port as written, a slash and the area name.
inline std::optional<ServerLine> checkServerLine(std::string_view line) {
    auto server = parseServerLine(line);
    if (!server) {
        return server;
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
    return server;
}

}  // namespace com::kelto::starter::fuzz
