// The home folder's files on Linux: every file is reached relative to a descriptor of the
// folder that was checked, never by a path that could be swapped beneath it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/HomeFolder.h"

namespace com::kelto::platform {
namespace {

using Kind = HomeFolderError::Kind;

constexpr const char* FOLDER = ".kelto";
// Attempts at a new file's name before giving up; a clash is already unlikely.
constexpr int NAME_ATTEMPTS = 8;

// What the system refused about `path`, with the reason `error` (errno). Called with errno
// and names made before, so that nothing can change errno before it is read.
HomeFolderError failure(int error, const char* what, const std::string& path) {
    return {Kind::failed, std::string(what) + " " + path + ": " + std::strerror(error)};
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    explicit operator bool() const { return fd_ >= 0; }
    int get() const { return fd_; }
    // Closes it now; the close's own error (a write the system reports late) counts.
    int close() { return ::close(std::exchange(fd_, -1)); }

private:
    int fd_;
};

// The folder, opened without following a link at its place; nothing when it is missing and
// `create` is false. A folder this makes is owner-only.
// Throws HomeFolderError: refused, or failed.
std::optional<Descriptor> openFolder(const std::filesystem::path& home, bool create) {
    const std::string folder = (home / FOLDER).string();
    Descriptor homeFd(::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!homeFd && errno == ENOENT && create) {
        std::error_code ignored;
        std::filesystem::create_directories(home, ignored);
        homeFd = Descriptor(::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    if (!homeFd) {
        const int error = errno;
        if (error == ENOENT) {
            return std::nullopt;
        }
        throw failure(error, "cannot open", home.string());
    }
    for (bool tried = false, made = false;;) {
        // O_DIRECTORY fails before anything is opened, so a FIFO there cannot block either.
        Descriptor fd(
            ::openat(homeFd.get(), FOLDER, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        const int error = errno;
        if (fd) {
            // Exactly owner-only, whatever the umask took away.
            if (made && ::fchmod(fd.get(), 0700) != 0) {
                throw failure(errno, "cannot make owner-only", folder);
            }
            return fd;
        }
        // A link gives ENOTDIR (O_DIRECTORY is checked first) or ELOOP; only the message
        // tells them apart.
        if (error == ENOTDIR || error == ELOOP) {
            struct stat status {};
            const bool link = ::fstatat(homeFd.get(), FOLDER, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                              S_ISLNK(status.st_mode);
            throw HomeFolderError(Kind::refused,
                                  folder + (link ? " is a symbolic link" : " is not a folder") +
                                      ": nothing in it is read or written");
        }
        if (error != ENOENT || (create && tried)) {
            throw failure(error, "cannot open", folder);
        }
        if (!create) {
            return std::nullopt;
        }
        tried = true;
        // EEXIST: made meanwhile, or a link that leads nowhere, which the next open refuses.
        made = ::mkdirat(homeFd.get(), FOLDER, 0700) == 0;
        if (!made && errno != EEXIST) {
            throw failure(errno, "cannot make", folder);
        }
    }
}

void writeAll(int fd, std::string_view bytes, const std::string& file) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw failure(errno, "cannot write", file);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

void HomeFolder::prepare() const {
    openFolder(home_, true);
}

std::optional<std::string> HomeFolder::read(std::string_view name) const {
    const std::optional<Descriptor> folder = openFolder(home_, false);
    if (!folder) {
        return std::nullopt;
    }
    const std::string file(name);
    const std::string shown = (path() / file).string();
    // Opening a device can act on it (a tape rewinds, a modem hangs up): what is no regular
    // file is not even opened.
    struct stat status {};
    if (::fstatat(folder->get(), file.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw failure(errno, "cannot read", shown);
    }
    if (!S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    const Descriptor fd(::openat(folder->get(), file.c_str(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        // Replaced by a link since, or gone.
        if (errno == ELOOP || errno == ENOENT) {
            return std::nullopt;
        }
        throw failure(errno, "cannot open", shown);
    }
    // What was looked at may have been swapped since: the open file itself decides.
    if (::fstat(fd.get(), &status) != 0) {
        throw failure(errno, "cannot read", shown);
    }
    if (!S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    const auto tooLarge = [&] {
        return HomeFolderError(
            Kind::tooLarge, shown + " is larger than " + std::to_string(MAX_FILE_SIZE) + " bytes");
    };
    if (status.st_size > static_cast<off_t>(MAX_FILE_SIZE)) {
        throw tooLarge();
    }
    // One byte more than allowed, to see a file that grows while it is read.
    std::string bytes(MAX_FILE_SIZE + 1, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t count = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw failure(errno, "cannot read", shown);
        }
        if (count == 0) {
            break;
        }
        got += static_cast<std::size_t>(count);
    }
    if (got > MAX_FILE_SIZE) {
        throw tooLarge();
    }
    bytes.resize(got);
    return bytes;
}

void HomeFolder::write(std::string_view name, std::string_view bytes, IfMissing ifMissing) const {
    const std::string file(name);
    const std::string shown = (path() / file).string();
    std::optional<Descriptor> opened = openFolder(home_, ifMissing == IfMissing::makeFolder);
    if (!opened) {
        throw failure(ENOENT, "cannot write", shown);
    }
    const Descriptor folder = std::move(*opened);
    std::string temporary;
    Descriptor fd;
    for (int attempt = 1; !fd; ++attempt) {
        temporary = temporaryName(file);
        // O_EXCL opens nothing that stands there already, not even through a link.
        fd = Descriptor(::openat(folder.get(), temporary.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd && (errno != EEXIST || attempt == NAME_ATTEMPTS)) {
            throw failure(errno, "cannot make a new file beside", shown);
        }
    }
    try {
        if (::fchmod(fd.get(), 0600) != 0) {
            throw failure(errno, "cannot make owner-only the new", shown);
        }
        writeAll(fd.get(), bytes, shown);
        // Some file systems report a full disk only here.
        if (::fsync(fd.get()) != 0 || fd.close() != 0) {
            throw failure(errno, "cannot write", shown);
        }
        if (::renameat(folder.get(), temporary.c_str(), folder.get(), file.c_str()) != 0) {
            throw failure(errno, "cannot replace", shown);
        }
    } catch (const HomeFolderError&) {
        ::unlinkat(folder.get(), temporary.c_str(), 0);
        throw;
    }
    // Makes the rename itself last; the new file is in place whatever this says.
    ::fsync(folder.get());
}

}  // namespace com::kelto::platform
