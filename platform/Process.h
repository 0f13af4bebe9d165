#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace com::kelto::platform {

// A started child process. The handle neither waits for the process nor stops it: dropping
// the handle leaves the process running.
class Process {
public:
    // Starts command[0], a path resolved against the working directory, with each further
    // element handed to it as exactly one argument. The child inherits the working directory
    // and the environment; its standard input, output and error are pipes whose launcher ends
    // are closed before this returns, in that order, so the child reads end of input at once
    // and nobody reads what it writes.
    // Throws std::invalid_argument for an empty command, and std::system_error when a pipe
    // cannot be made, the process cannot be created, or a pipe cannot be closed (the process
    // is then running already and is left so).
    static std::unique_ptr<Process> start(const std::vector<std::string>& command);

    virtual ~Process() = default;

    // The system's id of the process.
    virtual std::int64_t pid() const = 0;
    // Whether the process has not ended yet; false too when its state cannot be read.
    virtual bool isAlive() const = 0;
};

// The Windows command line that hands `command` to its program unchanged: the program path
// with its slashes turned into backslashes, then each argument, quoted by the rules the
// program's own parser (CommandLineToArgvW, the C runtime) reads, so each stays one argument
// whatever spaces, quotes or backslashes it holds. An argument that needs no quotes is left
// bare, and one without inner quotes is only wrapped in quotes, with the backslashes at its
// end doubled.
// Throws std::invalid_argument for an empty command or a program path holding a double quote.
std::string windowsCommandLine(const std::vector<std::string>& command);

// Makes a write to a pipe or socket whose reader is gone fail with an error instead of ending
// this process (nothing to do on Windows). Children started afterwards still get the default.
void ignoreBrokenPipes();

}  // namespace com::kelto::platform
