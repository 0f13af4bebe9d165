#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace com::kelto::platform {

// A started child process. The handle neither waits for the process nor stops it: dropping
// the handle leaves the process running (on Linux a thread then waits for its end, so that it
// leaves no zombie behind).
class Process {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    // How `start` finds the program and what it leaves open.
    struct Options {
        // Look a program name without a directory up in the absolute directories of PATH
        // only, never in the working directory or the launcher's own folder (POSIX: the
        // system's default path when PATH is unset; Windows: ".exe" added to a name without
        // an extension), and start the program found by its full path. A program with a
        // directory is started as given.
        bool searchPath = false;
        // Keep the launcher's end of the child's standard output open for `readOutput`
        // instead of closing it before `start` returns.
        bool readOutput = false;
    };

    // Starts command[0], a path resolved against the working directory, with each further
    // element handed to it as exactly one argument. The child inherits the working directory
    // and the environment; its standard input, output and error are pipes whose launcher ends
    // are closed before this returns, in that order, so the child reads end of input at once
    // and nobody reads what it writes.
    // Throws std::invalid_argument for an empty command, and std::system_error when a pipe
    // cannot be made, the process cannot be created, or a pipe cannot be closed (the process
    // is then running already and is left so).
    static std::unique_ptr<Process> start(const std::vector<std::string>& command);
    // The same, with the program found and the standard output kept as `options` say. A
    // program the search does not find throws std::system_error as well.
    static std::unique_ptr<Process> start(const std::vector<std::string>& command,
                                          const Options& options);

    virtual ~Process() = default;

    // The system's id of the process.
    virtual std::int64_t pid() const = 0;
    // Whether the process has not ended yet; false too when its state cannot be read.
    virtual bool isAlive() const = 0;
    // Waits until the process has ended or `deadline` has passed; whether it has ended.
    virtual bool waitFor(Deadline deadline) const = 0;

    // Reads at most `into.size()` bytes of what the child wrote to its standard output,
    // waiting until `deadline` for the first of them. Returns how many came; 0 once the child's
    // end is closed and everything was read.
    // Throws std::system_error when reading fails, with std::errc::timed_out when nothing
    // came before the deadline, and std::logic_error when the output was not kept or is
    // closed already.
    virtual std::size_t readOutput(std::span<char> into, Deadline deadline) = 0;
    // Closes the launcher's end of the standard output; nothing to do when it is closed
    // already or was not kept. Throws std::system_error when the system reports a failed close.
    virtual void closeOutput() = 0;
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
