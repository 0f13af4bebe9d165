#include <windows.h>

#include <cstddef>
#include <span>
#include <stdexcept>
#include <utility>

#include "platform/Process.h"
#include "platform/windows_text.h"

namespace com::kelto::platform {
namespace {

// A kernel handle, closed when dropped unless it was closed (and checked) before.
class Handle {
public:
    Handle() = default;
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

class WindowsProcess final : public Process {
public:
    WindowsProcess(HANDLE handle, DWORD id) : handle_(handle), id_(id) {}
    ~WindowsProcess() override { ::CloseHandle(handle_); }
    WindowsProcess(const WindowsProcess&) = delete;
    WindowsProcess& operator=(const WindowsProcess&) = delete;

    std::int64_t pid() const override { return id_; }
    bool isAlive() const override { return ::WaitForSingleObject(handle_, 0) == WAIT_TIMEOUT; }

private:
    HANDLE handle_;
    DWORD id_;
};

}  // namespace

std::unique_ptr<Process> Process::start(const std::vector<std::string>& command) {
    if (command.empty()) {
        throw std::invalid_argument("no program to start");
    }
    std::wstring line = toWide(windowsCommandLine(command));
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
    // No application name: the system takes the program from the command line, as a shell
    // would. The launcher has no console, and the child gets none of its own either.
    const BOOL started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                                          CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                                          nullptr, &startup.StartupInfo, &created);
    const DWORD failure = ::GetLastError();
    input.read.reset();
    output.write.reset();
    error.write.reset();
    if (!started) {
        throw std::system_error(static_cast<int>(failure), std::system_category(),
                                "cannot start " + command.front());
    }
    ::CloseHandle(created.hThread);
    auto process = std::make_unique<WindowsProcess>(created.hProcess, created.dwProcessId);
    input.write.close("cannot close the child's standard input");
    error.read.close("cannot close the child's standard error");
    output.read.close("cannot close the child's standard output");
    return process;
}

void ignoreBrokenPipes() {}

}  // namespace com::kelto::platform
