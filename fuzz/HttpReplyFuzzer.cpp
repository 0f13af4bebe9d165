// A reply as the login window gets it: the input's first line is the reply's Content-Type
// value, the rest its body's bytes. They take the client's road: the charset the type names,
// the decoding, the reading of a login and of a registration, then every server line of a
// login, as the server list parses it (ReplyChecks.h says what must hold). The decoded text is
// UTF-8 whatever the charset.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz/ReplyChecks.h"
#include "protocol/Utf8.h"

using namespace com::kelto;
using namespace com::kelto::starter;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = input.find('\n');
    const std::string_view contentType = input.substr(0, lineEnd);
    const std::string_view body =
        lineEnd == std::string_view::npos ? std::string_view() : input.substr(lineEnd + 1);

    const std::string text = replyText(contentType, body);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                              text.size());
    if (protocol::decodeUtf8(bytes) != text)
        std::abort();
    const LoginOutcome login = fuzz::checkReadings(text);
    if (const auto* loggedIn = std::get_if<LoggedIn>(&login)) {
        for (const std::string& line : loggedIn->servers) {
            fuzz::checkServerLine(line);
        }
    }
    return 0;
}
