// Reads arbitrary bytes as the body of a login reply and of a registration reply. Reading never
// fails, and the two readings agree: a login succeeds only with a ticket and server lines, and
// only where the same reply would also register.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <variant>

#include "starter/account/AccountProtocol.h"

using namespace com::kelto::starter;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<std::string> body(std::in_place, reinterpret_cast<const char*>(data), size);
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
    // A refusal shows the same message to both windows.
    const auto* loginFailed = std::get_if<Failed>(&login);
    const auto* registrationFailed = std::get_if<Failed>(&registration);
    if (loginFailed != nullptr && registrationFailed != nullptr &&
        loginFailed->text != registrationFailed->text)
        std::abort();
    return 0;
}
