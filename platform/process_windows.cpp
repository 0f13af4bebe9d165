#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/Process.h"
#include "platform/windows_text.h"

namespace com::kelto::platform {
namespace {

// A kernel handle, closed when dropped unless it was closed (and checked) before.
class Handle {
public:
    Handle() = default;
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }
    HANDLE* out() { return &handle_; }
    HANDLE get() const { return handle_; }
    void reset() {
        if (handle_ != nullptr) {
            ::CloseHandle(std::exchange(handle_, nullptr));
        }
    }
    // Throws std::system_error when the system reports a failed close.
    void close(const char* what) {
        if (!::CloseHandle(std::exchange(handle_, nullptr))) {
            throw lastError(what);
        }
    }

private:
    HANDLE handle_ = nullptr;
};

// The child's end is inherited, the launcher's end is not.
struct Pipe {
    Handle read;
    Handle write;
};

void makePipe(Pipe& pipe, bool childReads) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!::CreatePipe(pipe.read.out(), pipe.write.out(), &inherited, 0)) {
        throw lastError("cannot make a pipe");
    }
    const HANDLE ours = childReads ? pipe.write.get() : pipe.read.get();
    if (!::SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0)) {
        throw lastError("cannot make a pipe");
    }
}

// A process attribute list naming the only handles a child inherits.
class InheritList {
public:
    explicit InheritList(std::span<HANDLE> handles) {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        if (!::InitializeProcThreadAttributeList(get(), 1, 0, &size)) {
            throw lastError("cannot prepare the inherited handles");
        }
        if (!::UpdateProcThreadAttribute(get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                         handles.data(), handles.size_bytes(), nullptr, nullptr)) {
            ::DeleteProcThreadAttributeList(get());
            throw lastError("cannot prepare the inherited handles");
        }
    }
    ~InheritList() { ::DeleteProcThreadAttributeList(get()); }
    InheritList(const InheritList&) = delete;
    InheritList& operator=(const InheritList&) = delete;
    LPPROC_THREAD_ATTRIBUTE_LIST get() {
        return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    }

private:
    std::vector<std::byte> storage_;
};

// Milliseconds left until `deadline`, rounded up, as the wait functions take them.
DWORD millisecondsUntil(Process::Deadline deadline) {
    using namespace std::chrono;
    const auto left = ceil<milliseconds>(deadline - steady_clock::now()).count();
    return static_cast<DWORD>(std::clamp<decltype(left)>(left, 0, 60'000));
}

class WindowsProcess final : public Process {
public:
    WindowsProcess(HANDLE handle, DWORD id, Handle output)
        : handle_(handle), id_(id), output_(std::move(output)) {}
    ~WindowsProcess() override { ::CloseHandle(handle_); }
    WindowsProcess(const WindowsProcess&) = delete;
    WindowsProcess& operator=(const WindowsProcess&) = delete;

    std::int64_t pid() const override { return id_; }
    bool isAlive() const override { return ::WaitForSingleObject(handle_, 0) == WAIT_TIMEOUT; }

    bool waitFor(Deadline deadline) const override {
        for (;;) {
            const DWORD waited = ::WaitForSingleObject(handle_, millisecondsUntil(deadline));
            if (waited != WAIT_TIMEOUT) {
                return waited == WAIT_OBJECT_0;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
        }
    }

    // An anonymous pipe has no overlapped reads, so what is waiting is polled with
    // PeekNamedPipe and only that much is read: ReadFile never blocks past the deadline.
    std::size_t readOutput(std::span<char> into, Deadline deadline) override {
        if (output_.get() == nullptr) {
            throw std::logic_error("the standard output is not kept");
        }
        for (;;) {
            DWORD waiting = 0;
            if (!::PeekNamedPipe(output_.get(), nullptr, 0, nullptr, &waiting, nullptr)) {
                if (::GetLastError() == ERROR_BROKEN_PIPE) {
                    return 0;
                }
                throw lastError("cannot read the child's standard output");
            }
            if (waiting > 0) {
                DWORD got = 0;
                const auto wanted = static_cast<DWORD>(std::min<std::size_t>(into.size(), waiting));
                if (!::ReadFile(output_.get(), into.data(), wanted, &got, nullptr)) {
                    throw lastError("cannot read the child's standard output");
                }
                return got;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                throw std::system_error(std::make_error_code(std::errc::timed_out),
                                        "nothing came on the child's standard output");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    void closeOutput() override {
        if (output_.get() != nullptr) {
            output_.close("cannot close the child's standard output");
        }
    }

private:
    HANDLE handle_;
    DWORD id_;
    Handle output_;
};

// The full path of `program`. A name without a directory is looked up in the directories of
// PATH and nowhere else: CreateProcess's own search, and SearchPath's without a path, look in
// the working directory (the game's folder) before the system folders, so a program of that
// name dropped there would run in place of the system's tool. Relative entries of PATH would
// bring the working directory back, so only absolute ones count.
std::wstring findProgram(const std::string& program) {
    std::wstring name = toWide(program);
    if (name.find_first_of(L"\\/:") != std::wstring::npos) {
        return name;
    }
    std::wstring path(::GetEnvironmentVariableW(L"PATH", nullptr, 0), L'\0');
    path.resize(::GetEnvironmentVariableW(L"PATH", path.data(), static_cast<DWORD>(path.size())));
    std::wstring directories;
    for (std::size_t from = 0; from <= path.size();) {
        const std::size_t end = std::min(path.find(L';', from), path.size());
        std::wstring entry = path.substr(from, end - from);
        std::erase(entry, L'"');
        // A drive and its root, or a share: C:\... or \\server\...
        const bool absolute =
            (entry.size() >= 3 && entry[1] == L':' && (entry[2] == L'\\' || entry[2] == L'/')) ||
            entry.starts_with(L"\\\\");
        if (absolute) {
            directories += (directories.empty() ? L"" : L";") + entry;
        }
        from = end + 1;
    }
    if (!directories.empty()) {
        wchar_t found[MAX_PATH];
        const DWORD length =
            ::SearchPathW(directories.c_str(), name.c_str(), L".exe", MAX_PATH, found, nullptr);
        if (length > 0 && length < MAX_PATH) {
            return {found, length};
        }
    }
    throw std::system_error(ERROR_FILE_NOT_FOUND, std::system_category(),
                            "cannot find " + program + " on PATH");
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
    // With the search, the program found is both the one started and the command line's first
    // word, so the system searches nothing itself.
    std::wstring program;
    std::wstring line;
    if (options.searchPath) {
        program = findProgram(command.front());
        std::vector<std::string> found = command;
        found.front() = toUtf8(program);
        line = toWide(windowsCommandLine(found));
    } else {
        line = toWide(windowsCommandLine(command));
    }
    Pipe input;
    Pipe output;
    Pipe error;
    makePipe(input, true);
    makePipe(output, false);
    makePipe(error, false);

    // The child inherits its three pipe ends and nothing else: every other inheritable handle
    // (sockets are, by default) would go along, and a child holding the relay's sockets keeps
    // its port and connections open after the relay closed them.
    HANDLE inherited[] = {input.read.get(), output.write.get(), error.write.get()};
    InheritList list(inherited);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input.read.get();
    startup.StartupInfo.hStdOutput = output.write.get();
    startup.StartupInfo.hStdError = error.write.get();
    startup.lpAttributeList = list.get();
    PROCESS_INFORMATION created{};
    // Without the search no application name: the system takes the program from the command
    // line, as a shell would. The launcher has no console, and the child gets none of its own
    // either.
    const BOOL started =
        ::CreateProcessW(program.empty() ? nullptr : program.c_str(), line.data(), nullptr, nullptr,
                         TRUE, CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                         &startup.StartupInfo, &created);
    const DWORD failure = ::GetLastError();
    input.read.reset();
    output.write.reset();
    error.write.reset();
    if (!started) {
        throw std::system_error(static_cast<int>(failure), std::system_category(),
                                "cannot start " + command.front());
    }
    ::CloseHandle(created.hThread);
    auto process = std::make_unique<WindowsProcess>(created.hProcess, created.dwProcessId,
                                                    std::move(output.read));
    input.write.close("cannot close the child's standard input");
    error.read.close("cannot close the child's standard error");
    if (!options.readOutput) {
        process->closeOutput();
    }
    return process;
}

void ignoreBrokenPipes() {}

}  // namespace com::kelto::platform
