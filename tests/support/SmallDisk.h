#pragma once

// A small disk for the tests of a full one (Linux, as root): a tmpfs of a few pages, mounted in
// a mount namespace of the calling thread's own, so that neither the machine nor another test
// sees it, and filled to its last byte when asked.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace kelto::test {

class SmallDisk {
public:
    // A tmpfs of `bytes` at the empty folder `at`; whether it could be made says valid().
    // Without root nothing is mounted, and why() says so.
    SmallDisk(const std::filesystem::path& at, std::size_t bytes) : at_(at) {
        if (::geteuid() != 0) {
            why_ = "a disk of its own needs root";
            return;
        }
        // Once per process; the namespace is the calling thread's, the test's.
        static const std::string entered = [] {
            if (::unshare(CLONE_NEWNS) != 0) {
                return std::string("no mount namespace of its own: ") + std::strerror(errno);
            }
            // Nothing mounted here reaches the machine's namespace.
            if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
                return std::string("cannot make the mounts private: ") + std::strerror(errno);
            }
            return std::string();
        }();
        if (!entered.empty()) {
            why_ = entered;
            return;
        }
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            why_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk() {
        if (mounted_) {
            ::umount2(at_.c_str(), MNT_DETACH);
        }
    }

    bool valid() const { return mounted_; }
    const std::string& why() const { return why_; }

    // Fills the disk with a file of its own until not one byte more fits; whether it is full.
    bool fill() const {
        const int fd = ::open((at_ / ".filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            return false;
        }
        const std::string chunk(4096, 'x');
        for (std::size_t size = chunk.size(); size > 0;) {
            if (::write(fd, chunk.data(), size) < 0) {
                if (errno != ENOSPC) {
                    ::close(fd);
                    return false;
                }
                size /= 2;
            }
        }
        ::close(fd);
        return true;
    }

private:
    std::filesystem::path at_;
    bool mounted_ = false;
    std::string why_;
};

}  // namespace kelto::test
