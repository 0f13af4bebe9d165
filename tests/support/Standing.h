#pragma once

// What a user who means harm can put in the home folder in place of a regular file or of the
// folder itself (Linux): links, a FIFO, a device, a socket.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace kelto::test {

enum class Standing {
    linkToTarget,  // a symbolic link to the target given
    linkToNowhere,
    linkToDevZero,
    fifo,
    device,  // the device /dev/zero is: a read of it never ends
    socket,
};

inline constexpr Standing EVERY_STANDING[] = {Standing::linkToTarget,  Standing::linkToNowhere,
                                              Standing::linkToDevZero, Standing::fifo,
                                              Standing::device,        Standing::socket};

inline const char* nameOf(Standing standing) {
    switch (standing) {
        case Standing::linkToTarget:
            return "link_to_target";
        case Standing::linkToNowhere:
            return "link_to_nowhere";
        case Standing::linkToDevZero:
            return "link_to_dev_zero";
        case Standing::fifo:
            return "fifo";
        case Standing::device:
            return "device";
        case Standing::socket:
            return "socket";
    }
    return "?";
}

// Puts `standing` at `at`, a link to `target`. Returns why it cannot be made here (a device
// node needs root), or nothing.
inline std::string place(Standing standing, const std::filesystem::path& at,
                         const std::filesystem::path& target = {}) {
    const auto failed = [](const char* what) {
        return std::string(what) + ": " + std::strerror(errno);
    };
    std::error_code error;
    switch (standing) {
        case Standing::linkToTarget:
            std::filesystem::create_symlink(target, at, error);
            break;
        case Standing::linkToNowhere:
            std::filesystem::create_symlink(at.parent_path() / "nowhere", at, error);
            break;
        case Standing::linkToDevZero:
            std::filesystem::create_symlink("/dev/zero", at, error);
            break;
        case Standing::fifo:
            return ::mkfifo(at.c_str(), 0600) == 0 ? std::string() : failed("mkfifo");
        case Standing::device:
            if (::geteuid() != 0) {
                return "a device node needs root";
            }
            return ::mknod(at.c_str(), S_IFCHR | 0600, ::makedev(1, 5)) == 0 ? std::string()
                                                                             : failed("mknod");
        case Standing::socket: {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, at.c_str(), sizeof address.sun_path - 1);
            const bool bound =
                ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
            const std::string why = bound ? std::string() : failed("bind");
            ::close(fd);
            return why;
        }
    }
    return error ? "cannot make the link: " + error.message() : std::string();
}

}  // namespace kelto::test
