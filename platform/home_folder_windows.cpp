// The home folder's files on Windows. The folder is held open without FILE_SHARE_DELETE while
// it is used, so nobody can move it away or put a junction in its place meanwhile; every file
// in it is opened with FILE_FLAG_OPEN_REPARSE_POINT, so a link is seen, never followed.

#include <windows.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/HomeFolder.h"

namespace com::kelto::platform {
namespace {

using Kind = HomeFolderError::Kind;

constexpr int NAME_ATTEMPTS = 8;
constexpr DWORD NOT_A_FILE =
    FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;

// `path` in UTF-8, for messages.
std::string shown(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// What the system refused about `path`, with the reason `error` (GetLastError()). Called with
// the error and names made before, so that nothing can change the error before it is read.
HomeFolderError failure(DWORD error, const char* what, const std::filesystem::path& path) {
    return {Kind::failed, std::string(what) + " " + shown(path) + ": " +
                              std::system_category().message(static_cast<int>(error))};
}

bool isMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~Handle() {
        if (*this) {
            ::CloseHandle(handle_);
        }
    }

    explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    // Closes it now; whether the system reports success.
    bool close() { return ::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != 0; }

private:
    HANDLE handle_;
};

// The attributes of what the open `handle` stands for. Throws HomeFolderError (failed).
DWORD attributesOf(const Handle& handle, const std::filesystem::path& path) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(handle.get(), &information)) {
        throw failure(::GetLastError(), "cannot read the attributes of", path);
    }
    return information.dwFileAttributes;
}

HomeFolderError refused(const std::filesystem::path& folder, const char* why) {
    return {Kind::refused, shown(folder) + " " + why + ": nothing in it is read or written"};
}

// The folder, held open; nothing when it is missing and `create` is false.
// Throws HomeFolderError: refused, or failed.
std::optional<Handle> openFolder(const std::filesystem::path& folder, bool create) {
    for (bool tried = false;;) {
        // Asked by name first as well: some systems show a link by name only.
        const DWORD named = ::GetFileAttributesW(folder.c_str());
        if (named != INVALID_FILE_ATTRIBUTES && (named & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            throw refused(folder, "is a link");
        }
        // Read access, so that the missing FILE_SHARE_DELETE keeps others from moving it.
        Handle held(::CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr));
        if (held) {
            const DWORD attributes = attributesOf(held, folder);
            if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
                throw refused(folder, "is a link");
            }
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                throw refused(folder, "is not a folder");
            }
            return held;
        }
        const DWORD error = ::GetLastError();
        if (!isMissing(error) || (create && tried)) {
            throw failure(error, "cannot open", folder);
        }
        if (!create) {
            return std::nullopt;
        }
        tried = true;
        std::error_code ignored;
        std::filesystem::create_directories(folder.parent_path(), ignored);
        if (!::CreateDirectoryW(folder.c_str(), nullptr) &&
            ::GetLastError() != ERROR_ALREADY_EXISTS) {
            throw failure(::GetLastError(), "cannot make", folder);
        }
    }
}

}  // namespace

void HomeFolder::prepare() const {
    openFolder(path(), true);
}

std::optional<std::string> HomeFolder::read(std::string_view name) const {
    const std::optional<Handle> folder = openFolder(path(), false);
    if (!folder) {
        return std::nullopt;
    }
    const std::filesystem::path file = path() / std::string(name);
    const DWORD named = ::GetFileAttributesW(file.c_str());
    if (named == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (isMissing(error)) {
            return std::nullopt;
        }
        throw failure(error, "cannot read", file);
    }
    if ((named & NOT_A_FILE) != 0) {
        return std::nullopt;
    }
    const Handle handle(::CreateFileW(
        file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle) {
        const DWORD error = ::GetLastError();
        if (isMissing(error)) {
            return std::nullopt;
        }
        throw failure(error, "cannot open", file);
    }
    // What was looked at may have been swapped since: the open file itself decides.
    if ((attributesOf(handle, file) & NOT_A_FILE) != 0 ||
        ::GetFileType(handle.get()) != FILE_TYPE_DISK) {
        return std::nullopt;
    }
    const auto tooLarge = [&] {
        return HomeFolderError(Kind::tooLarge, shown(file) + " is larger than " +
                                                   std::to_string(MAX_FILE_SIZE) + " bytes");
    };
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle.get(), &size)) {
        throw failure(::GetLastError(), "cannot read", file);
    }
    if (size.QuadPart > static_cast<LONGLONG>(MAX_FILE_SIZE)) {
        throw tooLarge();
    }
    // One byte more than allowed, to see a file that grows while it is read.
    std::string bytes(MAX_FILE_SIZE + 1, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        DWORD count = 0;
        if (!::ReadFile(handle.get(), bytes.data() + got, static_cast<DWORD>(bytes.size() - got),
                        &count, nullptr)) {
            throw failure(::GetLastError(), "cannot read", file);
        }
        if (count == 0) {
            break;
        }
        got += count;
    }
    if (got > MAX_FILE_SIZE) {
        throw tooLarge();
    }
    bytes.resize(got);
    return bytes;
}

void HomeFolder::write(std::string_view name, std::string_view bytes, IfMissing ifMissing) const {
    const std::filesystem::path file = path() / std::string(name);
    const std::optional<Handle> folder = openFolder(path(), ifMissing == IfMissing::makeFolder);
    if (!folder) {
        throw failure(ERROR_PATH_NOT_FOUND, "cannot write", file);
    }
    std::filesystem::path temporary;
    Handle handle;
    for (int attempt = 1; !handle; ++attempt) {
        temporary = path() / temporaryName(name);
        // CREATE_NEW opens nothing that stands there already, not even through a link.
        handle = Handle(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        const DWORD error = ::GetLastError();
        if (!handle && (error != ERROR_FILE_EXISTS || attempt == NAME_ATTEMPTS)) {
            throw failure(error, "cannot make a new file beside", file);
        }
    }
    try {
        while (!bytes.empty()) {
            DWORD written = 0;
            const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
            if (!::WriteFile(handle.get(), bytes.data(), chunk, &written, nullptr)) {
                throw failure(::GetLastError(), "cannot write", file);
            }
            bytes.remove_prefix(written);
        }
        if (!::FlushFileBuffers(handle.get()) || !handle.close()) {
            throw failure(::GetLastError(), "cannot write", file);
        }
        // Renames over the name itself: a symbolic link there is replaced, and a folder or a
        // junction makes it fail.
        if (!::MoveFileExW(temporary.c_str(), file.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            throw failure(::GetLastError(), "cannot replace", file);
        }
    } catch (const HomeFolderError&) {
        handle = Handle();
        ::DeleteFileW(temporary.c_str());
        throw;
    }
}

}  // namespace com::kelto::platform
