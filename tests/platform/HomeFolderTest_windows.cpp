// The home folder's files on Windows: a junction or a symbolic link in the folder's place is
// refused, a link at a file's name is never followed, and a save the system refuses leaves
// the old file. Links need a system that makes them; where it makes none (wine makes no
// junction and, with CreateSymbolicLinkW, nothing at all) those cases are skipped.

#include <windows.h>

#include <winioctl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "tests/platform/HomeFolderFixture.h"

namespace com::kelto::platform::test {
namespace {

namespace fs = std::filesystem;
using Kind = HomeFolderError::Kind;

// The mount point form of the system's reparse data (a junction).
struct MountPoint {
    DWORD tag;
    WORD dataLength;
    WORD reserved;
    WORD substituteOffset;
    WORD substituteLength;
    WORD printOffset;
    WORD printLength;
    WCHAR paths[MAX_PATH * 2];
};

// Makes `at` a junction to the folder `target`; why it cannot, or nothing.
std::string makeJunction(const fs::path& at, const fs::path& target) {
    fs::create_directory(at);
    const HANDLE folder =
        ::CreateFileW(at.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        return "cannot open the folder for the junction";
    }
    const std::wstring substitute = L"\\??\\" + fs::absolute(target).wstring();
    MountPoint data{};
    data.tag = IO_REPARSE_TAG_MOUNT_POINT;
    data.substituteLength = static_cast<WORD>(substitute.size() * sizeof(WCHAR));
    data.printOffset = static_cast<WORD>(data.substituteLength + sizeof(WCHAR));
    std::memcpy(data.paths, substitute.c_str(), data.substituteLength);
    // The offsets' four words, both names and their two terminating zeros.
    data.dataLength = static_cast<WORD>(8 + data.printOffset + sizeof(WCHAR));
    DWORD returned = 0;
    const BOOL made = ::DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, &data, data.dataLength + 8,
                                        nullptr, 0, &returned, nullptr);
    const DWORD error = ::GetLastError();
    ::CloseHandle(folder);
    if (!made) {
        fs::remove(at);
        return "this system makes no junction (error " + std::to_string(error) + ")";
    }
    return {};
}

// Makes `at` a symbolic link to `target`; why it cannot, or nothing.
std::string makeSymbolicLink(const fs::path& at, const fs::path& target, bool folder) {
    const DWORD flags =
        (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    // Some systems report success and make nothing.
    if (!::CreateSymbolicLinkW(at.c_str(), target.c_str(), flags) ||
        ::GetFileAttributesW(at.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return "this system makes no symbolic link";
    }
    return {};
}

class HomeFolderOnWindows : public HomeFolderTest {
protected:
    void SetUp() override {
        decoy_ = home() / "decoy";
        fs::create_directory(decoy_);
        put(decoy_ / "cache", "alice:secret");
    }

    void expectRefusedAndDecoyUntouched() {
        EXPECT_EQ(failureOf([&] { folder().read("cache"); }), Kind::refused);
        EXPECT_EQ(failureOf([&] { folder().write("cache", "bob\nQUJD"); }), Kind::refused);
        EXPECT_EQ(failureOf([&] { folder().prepare(); }), Kind::refused);
        EXPECT_EQ(bytesOf(decoy_ / "cache"), "alice:secret");
        EXPECT_EQ(namesIn(decoy_), std::set<std::string>{"cache"});
    }

    fs::path decoy_;
};

TEST_F(HomeFolderOnWindows, AJunctionInTheFoldersPlaceIsRefused) {
    if (const std::string why = makeJunction(kelto(), decoy_); !why.empty()) {
        GTEST_SKIP() << why;
    }
    expectRefusedAndDecoyUntouched();
}

TEST_F(HomeFolderOnWindows, ASymbolicLinkInTheFoldersPlaceIsRefused) {
    if (const std::string why = makeSymbolicLink(kelto(), decoy_, true); !why.empty()) {
        GTEST_SKIP() << why;
    }
    expectRefusedAndDecoyUntouched();
}

TEST_F(HomeFolderOnWindows, ASymbolicLinkAtAFilesNameReadsAsAbsentAndIsReplaced) {
    folder().prepare();
    if (const std::string why = makeSymbolicLink(kelto() / "cache", decoy_ / "cache", false);
        !why.empty()) {
        GTEST_SKIP() << why;
    }
    EXPECT_EQ(folder().read("cache"), std::nullopt);
    folder().write("cache", "bob\nQUJD");
    EXPECT_EQ(folder().read("cache"), "bob\nQUJD");
    EXPECT_EQ(bytesOf(decoy_ / "cache"), "alice:secret");
}

// Another program holds the file without letting it be replaced: the save fails and leaves the
// old file as it was, and nothing of its own.
TEST_F(HomeFolderOnWindows, ASaveTheSystemRefusesLeavesTheOldFile) {
    folder().prepare();
    put(kelto() / "cache", "bob\nold");
    const HANDLE held = ::CreateFileW((kelto() / "cache").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(failureOf([&] { folder().write("cache", "alice\nnew"); }), Kind::failed);
    ::CloseHandle(held);
    EXPECT_EQ(bytesOf(kelto() / "cache"), "bob\nold");
    EXPECT_EQ(namesIn(kelto()), std::set<std::string>{"cache"});
}

}  // namespace
}  // namespace com::kelto::platform::test
