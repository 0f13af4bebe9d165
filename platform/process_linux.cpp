#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <system_error>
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

class LinuxProcess final : public Process {
public:
    explicit LinuxProcess(pid_t pid) : pid_(pid) {}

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

private:
    pid_t pid_;
    mutable std::atomic<bool> ended_{false};
};

}  // namespace

std::unique_ptr<Process> Process::start(const std::vector<std::string>& command) {
    if (command.empty()) {
        throw std::invalid_argument("no program to start");
    }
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
    const int failure = ::posix_spawn(&pid, command.front().c_str(), actions.get(),
                                      attributes.get(), argv.data(), environ);
    // The child's ends are the child's business now, whether or not it started.
    input.read.reset();
    output.write.reset();
    error.write.reset();
    if (failure != 0) {
        throw systemError(failure, "cannot start " + command.front());
    }
    auto process = std::make_unique<LinuxProcess>(pid);
    input.write.close("cannot close the child's standard input");
    error.read.close("cannot close the child's standard error");
    output.read.close("cannot close the child's standard output");
    return process;
}

void ignoreBrokenPipes() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace com::kelto::platform
