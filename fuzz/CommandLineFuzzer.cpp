// The game client's command line on Windows, made of what the account server sent: the
// input's first line is a server line of the list, the rest the login's ticket. The command
// line must hand the client its argument string as exactly one argument, unchanged, however
// the area name and the ticket are made (quotes, backslashes, blanks), by the rules the
// client's own start-up code reads it with.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Process.h"
#include "starter/account/ServerLine.h"
#include "starter/relay/GameProxy.h"

using namespace com::kelto;

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// How a Windows program's start-up code splits its command line: the program name first, up
// to a blank outside quotes (quotes only group), then the arguments, apart at blanks outside
// quotes, where 2n backslashes before a quote stand for n and the quote groups, 2n+1 for n
// and a literal quote, and backslashes before anything else for themselves. Runtimes differ
// on two quotes in a row inside quotes, one quote either way: whether the quoting goes on
// after them is `quotingGoesOn`.
std::vector<std::string> windowsArguments(std::string_view line, bool quotingGoesOn) {
    std::vector<std::string> arguments(1);
    std::size_t i = 0;
    for (bool quoted = false; i < line.size() && (quoted || !isBlank(line[i])); ++i) {
        if (line[i] == '"') {
            quoted = !quoted;
        } else {
            arguments[0] += line[i];
        }
    }
    for (;;) {
        while (i < line.size() && isBlank(line[i])) {
            ++i;
        }
        if (i == line.size()) {
            return arguments;
        }
        std::string& argument = arguments.emplace_back();
        for (bool quoted = false; i < line.size() && (quoted || !isBlank(line[i]));) {
            if (line[i] == '\\') {
                const std::size_t run = line.find_first_not_of('\\', i);
                const std::size_t backslashes =
                    (run == std::string_view::npos ? line.size() : run) - i;
                i += backslashes;
                if (i < line.size() && line[i] == '"') {
                    argument.append(backslashes / 2, '\\');
                    if (backslashes % 2 == 1) {
                        argument += '"';
                        ++i;
                    }
                } else {
                    argument.append(backslashes, '\\');
                }
            } else if (line[i] == '"') {
                if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                    argument += '"';
                    quoted = quotingGoesOn;
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                argument += line[i++];
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = input.find('\n');
    const std::optional<starter::ServerLine> server =
        starter::parseServerLine(input.substr(0, lineEnd));
    if (!server) {
        return 0;
    }
    const std::string ticket(lineEnd == std::string_view::npos ? "" : input.substr(lineEnd + 1));

    // The relay's argument string for the first port it tries.
    const std::string argument = starter::GameProxy::gameArgument(
        server->areaName, ticket, starter::GameProxy::FIRST_PORT);
    const std::string line =
        platform::windowsCommandLine({starter::GameProxy::GAME_CLIENT, argument});

    // The system hands the program its command line up to the first NUL.
    const std::string_view seen = std::string_view(line).substr(0, line.find('\0'));
    const std::vector<std::string> expected{"Binaries\\Win64\\MMOGame-Win64-Shipping.exe",
                                            argument.substr(0, argument.find('\0'))};
    if (windowsArguments(seen, true) != expected || windowsArguments(seen, false) != expected)
        std::abort();
    return 0;
}
