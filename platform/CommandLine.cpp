#include <algorithm>
#include <stdexcept>

#include "platform/Process.h"

namespace com::kelto::platform {
namespace {

// The quoting CommandLineToArgvW undoes: inside quotes, 2n backslashes before a quote stand
// for n backslashes and end the quoted part, 2n+1 backslashes stand for n and a literal quote;
// backslashes before anything else are taken as they are.
void appendArgument(std::string& line, const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
        line += argument;
        return;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    // The closing quote must stay a quote.
    line.append(2 * backslashes, '\\');
    line += '"';
}

}  // namespace

std::string windowsCommandLine(const std::vector<std::string>& command) {
    if (command.empty()) {
        throw std::invalid_argument("no program in the command");
    }
    // The program name is read by other rules (no escapes at all): it can only be quoted
    // whole, and a Windows path never holds a quote anyway.
    std::string program = command.front();
    if (program.find('"') != std::string::npos) {
        throw std::invalid_argument("a program path with a double quote: " + program);
    }
    std::replace(program.begin(), program.end(), '/', '\\');
    std::string line;
    if (program.empty() || program.find_first_of(" \t") != std::string::npos) {
        line = '"' + program + '"';
    } else {
        line = program;
    }
    for (std::size_t i = 1; i < command.size(); ++i) {
        line += ' ';
        appendArgument(line, command[i]);
    }
    return line;
}

}  // namespace com::kelto::platform
