#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/Process.h"

extern char** environ;

namespace com::kelto::platform {
namespace {

std::system_error systemError(int code, const std::string& what) {
    return {code, std::generic_category(), what};
}

// One end of a pipe, closed when dropped unless it was closed (and checked) before.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) {
            ::close(std::exchange(fd_, -1));
        }
    }
    // Throws std::system_error when the system reports a failed close.
    void close(const char* what) {
        if (::close(std::exchange(fd_, -1)) != 0) {
            throw systemError(errno, what);
        }
    }

private:
    int fd_ = -1;
};

struct Pipe {
    Fd read;
    Fd write;
};

Pipe makePipe() {
    int ends[2];
    // Close-on-exec: the child gets its ends through dup2 only, never the launcher's ends.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw systemError(errno, "cannot make a pipe");
    }
    return {Fd(ends[0]), Fd(ends[1])};
}

class FileActions {
public:
    FileActions() { ::posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    void dup2(int fd, int target) {
        if (const int error = ::posix_spawn_file_actions_adddup2(&actions_, fd, target)) {
            throw systemError(error, "cannot prepare the standard streams");
        }
    }
    // Descriptors made without close-on-exec (sockets, for one) stay the launcher's: a child
    // holding a listening socket would keep its port taken after the launcher closed it.
    void closeFrom(int fd) {
        if (const int error = ::posix_spawn_file_actions_addclosefrom_np(&actions_, fd)) {
            throw systemError(error, "cannot prepare the standard streams");
        }
    }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// The launcher ignores SIGPIPE; the child starts with the default disposition, as it would
// from a shell.
class Attributes {
public:
    Attributes() {
        ::posix_spawnattr_init(&attributes_);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        ::posix_spawnattr_setsigdefault(&attributes_, &defaults);
        ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF);
    }
    ~Attributes() { ::posix_spawnattr_destroy(&attributes_); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

// Milliseconds left until `deadline`, rounded up, as poll takes them.
int millisecondsUntil(Process::Deadline deadline) {
    using namespace std::chrono;
    const auto left = ceil<milliseconds>(deadline - steady_clock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, 60'000));
}

class LinuxProcess final : public Process {
public:
    LinuxProcess(pid_t pid, Fd output) : pid_(pid), output_(std::move(output)) {}
    LinuxProcess(const LinuxProcess&) = delete;
    LinuxProcess& operator=(const LinuxProcess&) = delete;

    // A child that has ended stays in the process table until it is waited for. Once nobody
    // polls it any more, a thread of its own waits, however long the child still runs.
    ~LinuxProcess() override {
        if (ended_) {
            return;
        }
        try {
            std::thread([pid = pid_] {
                while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
                }
            }).detach();
        } catch (const std::system_error&) {
            // No thread to spare: the entry stays until the launcher ends.
        }
    }

    std::int64_t pid() const override { return pid_; }

    bool isAlive() const override {
        if (ended_) {
            return false;
        }
        int status = 0;
        // Reaps the child once it has ended; after that the id may belong to another process,
        // so the answer is kept.
        if (::waitpid(pid_, &status, WNOHANG) == 0) {
            return true;
        }
        ended_ = true;
        return false;
    }

    // waitpid has no time limit, so the end is polled.
    bool waitFor(Deadline deadline) const override {
        while (isAlive()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    std::size_t readOutput(std::span<char> into, Deadline deadline) override {
        if (output_.get() < 0) {
            throw std::logic_error("the standard output is not kept");
        }
        for (;;) {
            pollfd ready{output_.get(), POLLIN, 0};
            const int polled = ::poll(&ready, 1, millisecondsUntil(deadline));
            if (polled < 0 && errno != EINTR) {
                throw systemError(errno, "cannot read the child's standard output");
            }
            if (polled == 0 && std::chrono::steady_clock::now() >= deadline) {
                throw systemError(ETIMEDOUT, "nothing came on the child's standard output");
            }
            if (polled <= 0) {
                continue;
            }
            const ssize_t got = ::read(output_.get(), into.data(), into.size());
            if (got >= 0) {
                return static_cast<std::size_t>(got);
            }
            if (errno != EINTR) {
                throw systemError(errno, "cannot read the child's standard output");
            }
        }
    }

    void closeOutput() override {
        if (output_.get() >= 0) {
            output_.close("cannot close the child's standard output");
        }
    }

private:
    pid_t pid_;
    mutable std::atomic<bool> ended_{false};
    Fd output_;
};

// The full path of `program`. A name without a directory is looked up in the absolute folders
// of PATH (or of the system's default path when PATH is unset) and nowhere else: an empty or a
// relative entry names the working directory, the game's folder, and a program of that name
// dropped there would run in place of the system's tool.
std::string findProgram(const std::string& program) {
    if (program.find('/') != std::string::npos) {
        return program;
    }
    std::string folders;
    if (const char* path = std::getenv("PATH")) {
        folders = path;
    } else if (const std::size_t size = ::confstr(_CS_PATH, nullptr, 0); size > 0) {
        folders.resize(size);
        ::confstr(_CS_PATH, folders.data(), size);
        folders.pop_back();  // its NUL
    }
    for (std::size_t from = 0; from <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', from), folders.size());
        const std::string folder = folders.substr(from, end - from);
        from = end + 1;
        if (!folder.starts_with('/')) {
            continue;
        }
        std::string candidate = folder + "/" + program;
        struct stat status {};
        if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    throw systemError(ENOENT, "cannot find " + program + " on PATH");
}

}  // namespace

std::unique_ptr<Process> Process::start(const std::vector<std::string>& command) {
    return start(command, Options{});
}

std::unique_ptr<Process> Process::start(const std::vector<std::string>& command,
                                        const Options& options) {
    if (command.empty()) {
        throw std::invalid_argument("no program to start");
    }
    // With the search, the program found is the one started: posix_spawnp would also look in
    // the empty and relative entries of PATH.
    const std::string program = options.searchPath ? findProgram(command.front()) : command.front();
    Pipe input = makePipe();
    Pipe output = makePipe();
    Pipe error = makePipe();
    FileActions actions;
    actions.dup2(input.read.get(), STDIN_FILENO);
    actions.dup2(output.write.get(), STDOUT_FILENO);
    actions.dup2(error.write.get(), STDERR_FILENO);
    actions.closeFrom(STDERR_FILENO + 1);
    const Attributes attributes;

    std::vector<char*> argv;
    for (const auto& element : command) {
        argv.push_back(const_cast<char*>(element.c_str()));
    }
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int failure =
        ::posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(), environ);
    // The child's ends are the child's business now, whether or not it started.
    input.read.reset();
    output.write.reset();
    error.write.reset();
    if (failure != 0) {
        throw systemError(failure, "cannot start " + command.front());
    }
    input.write.close("cannot close the child's standard input");
    error.read.close("cannot close the child's standard error");
    if (!options.readOutput) {
        output.read.close("cannot close the child's standard output");
    }
    return std::make_unique<LinuxProcess>(pid, std::move(output.read));
}

void ignoreBrokenPipes() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace com::kelto::platform
