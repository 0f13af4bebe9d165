#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace com::kelto::platform {

// Why a file of the home folder could not be read or written.
class HomeFolderError : public std::runtime_error {
public:
    enum class Kind {
        // ".kelto" is a link (on Windows any reparse point: a symbolic link or a junction) or
        // no folder: nothing in it is read or written.
        refused,
        // The file is larger than HomeFolder::MAX_FILE_SIZE: no file the program wrote.
        tooLarge,
        // The system failed a step: the folder could not be made, the file not read, or a
        // save not completed (a full disk, no permission, ...).
        failed,
    };

    HomeFolderError(Kind kind, const std::string& what) : std::runtime_error(what), kind(kind) {}

    Kind kind;
};

// The program's folder ".kelto" in the user's home and the small files it keeps there, the
// remembered login and the roles' settings. The program runs with administrator rights over a
// folder its user can change at will, so nothing there is trusted: no link is followed, no
// special file is waited on, no file is read beyond MAX_FILE_SIZE, and a file is replaced
// whole or not at all. Each call checks the folder anew and works within the folder it checked
// (Linux: relative to its descriptor; Windows: the folder held open so that nobody can move it
// away meanwhile).
class HomeFolder {
public:
    // The largest file read; every file the program writes is far smaller.
    static constexpr std::size_t MAX_FILE_SIZE = 64 * 1024;

    // The folder ".kelto" in `home`, the user's home directory. Nothing is touched yet.
    explicit HomeFolder(std::filesystem::path home) : home_(std::move(home)) {}

    // home/.kelto.
    std::filesystem::path path() const { return home_ / ".kelto"; }

    // Makes the folder, with the home directory when that is missing; on Linux owner-only
    // (0700). A folder that exists is left as it is.
    // Throws HomeFolderError: refused, or failed when it cannot be made.
    void prepare() const;

    // The bytes of the file `name` (a plain file name); nothing when the folder or the file
    // is missing, or when a link, a FIFO, a device, a socket, a folder or anything else but a
    // regular file stands at the name. Waits on nothing but the disk.
    // Throws HomeFolderError: refused, tooLarge, or failed when the file cannot be read.
    std::optional<std::string> read(std::string_view name) const;

    // What write() does when the folder is missing.
    enum class IfMissing {
        fail,
        // Makes it first, as prepare() does.
        makeFolder,
    };

    // Replaces the file `name` (a plain file name) with `bytes`: they go into a new file
    // beside it (on Linux owner-only, 0600), every write checked and the whole flushed to the
    // disk, and that file is then renamed over the name itself, so a link standing there is
    // replaced, never followed.
    // Throws HomeFolderError: refused, or failed (a missing folder too, unless `ifMissing` has
    // it made); the previous file is then as it was, byte for byte, and the new one removed.
    void write(std::string_view name, std::string_view bytes,
               IfMissing ifMissing = IfMissing::fail) const;

private:
    // A name beside `name` for a new file, hidden and unlikely to be taken.
    static std::string temporaryName(std::string_view name);

    std::filesystem::path home_;
};

}  // namespace com::kelto::platform
