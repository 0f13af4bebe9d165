// The home folder's files on Linux, where the program runs as root over a folder its user
// can change: a link at the folder or at a file is never followed, a FIFO, a device or a
// socket is never waited on, the modes are owner-only, and a full disk leaves the old file.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/platform/HomeFolderFixture.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/Standing.h"

namespace com::kelto::platform::test {
namespace {

namespace fs = std::filesystem;
using ::kelto::test::Standing;
using Kind = HomeFolderError::Kind;

class HomeFolderOnLinux : public HomeFolderTest {
protected:
    void SetUp() override {
        outside_ = home() / "outside";
        fs::create_directory(outside_);
        put(outside_ / "target", TARGET);
        ::lstat((outside_ / "target").c_str(), &target_);
    }

    // The file "target" beside the home is as it was: its bytes, its inode, its mode.
    void expectTargetUntouched() const {
        EXPECT_EQ(bytesOf(outside_ / "target"), TARGET);
        struct stat now {};
        ASSERT_EQ(::lstat((outside_ / "target").c_str(), &now), 0);
        EXPECT_EQ(now.st_ino, target_.st_ino);
        EXPECT_EQ(now.st_mode, target_.st_mode);
        EXPECT_EQ(namesIn(outside_), (std::set<std::string>{"target"}));
    }

    static mode_t modeOf(const fs::path& path) {
        struct stat status {};
        EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
        return status.st_mode;
    }

    static constexpr const char* TARGET = "root:$y$j9T$secret:19000:0:99999:7:::\n";
    fs::path outside_;
    struct stat target_ {};
};

// The rows name what stands there; a link leads to the file "target" beside the home.
class AtTheFilesName : public HomeFolderOnLinux, public testing::WithParamInterface<Standing> {};

// Reads as absent at once, and a save puts a regular file of its own at the name.
TEST_P(AtTheFilesName, ReadsAsAbsentAndIsReplacedNeverFollowed) {
    folder().prepare();
    const fs::path file = kelto() / "cache";
    if (const std::string why = place(GetParam(), file, outside_ / "target"); !why.empty()) {
        GTEST_SKIP() << why;
    }
    EXPECT_EQ(folder().read("cache"), std::nullopt);

    folder().write("cache", "bob\nQUJD");
    EXPECT_TRUE(S_ISREG(modeOf(file)));
    EXPECT_EQ(modeOf(file) & 07777, 0600u);
    EXPECT_EQ(folder().read("cache"), "bob\nQUJD");
    EXPECT_EQ(namesIn(kelto()), std::set<std::string>{"cache"});
    expectTargetUntouched();
}

INSTANTIATE_TEST_SUITE_P(Standing, AtTheFilesName, testing::ValuesIn(::kelto::test::EVERY_STANDING),
                         [](const auto& row) { return std::string(nameOf(row.param)); });

// The rows name what stands there; a link leads to a folder that looks like the program's
// own, beside the home.
class AtTheFoldersName : public HomeFolderOnLinux, public testing::WithParamInterface<Standing> {};

// Nothing in it is read or written, and nothing is made in its place.
TEST_P(AtTheFoldersName, IsRefused) {
    const fs::path decoy = home() / "decoy";
    fs::create_directory(decoy);
    put(decoy / "cache", "alice:secret");
    if (const std::string why = place(GetParam(), kelto(), decoy); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const mode_t before = modeOf(kelto());

    EXPECT_EQ(failureOf([&] { folder().read("cache"); }), Kind::refused);
    EXPECT_EQ(failureOf([&] { folder().write("cache", "bob\nQUJD"); }), Kind::refused);
    EXPECT_EQ(failureOf([&] { folder().write("cache", "bob", HomeFolder::IfMissing::makeFolder); }),
              Kind::refused);
    EXPECT_EQ(failureOf([&] { folder().prepare(); }), Kind::refused);

    EXPECT_EQ(modeOf(kelto()), before);
    EXPECT_EQ(bytesOf(decoy / "cache"), "alice:secret");
    EXPECT_EQ(namesIn(decoy), std::set<std::string>{"cache"});
    expectTargetUntouched();
}

INSTANTIATE_TEST_SUITE_P(Standing, AtTheFoldersName,
                         testing::ValuesIn(::kelto::test::EVERY_STANDING),
                         [](const auto& row) { return std::string(nameOf(row.param)); });

// Exactly owner-only, whatever the umask would take away or leave; a folder that was there is
// left as it is.
TEST_F(HomeFolderOnLinux, WhatIsMadeIsOwnerOnly) {
    for (const mode_t mask : {mode_t{0}, mode_t{0277}}) {
        SCOPED_TRACE(mask);
        fs::remove_all(kelto());
        const mode_t previous = ::umask(mask);
        folder().write("cache", "bob", HomeFolder::IfMissing::makeFolder);
        ::umask(previous);
        EXPECT_EQ(modeOf(kelto()) & 07777, 0700u);
        EXPECT_EQ(modeOf(kelto() / "cache") & 07777, 0600u);
    }

    fs::remove_all(kelto());
    fs::create_directory(kelto());
    fs::permissions(kelto(), fs::perms(0755));
    put(kelto() / "cache-1-x", "{}");
    fs::permissions(kelto() / "cache-1-x", fs::perms(0644));
    folder().prepare();
    folder().write("cache-1-x", "{\"pickRed\":true}");
    EXPECT_EQ(modeOf(kelto()) & 07777, 0755u);
    EXPECT_EQ(modeOf(kelto() / "cache-1-x") & 07777, 0600u);
}

// The write that finds no room leaves the old file byte for byte and nothing of its own.
TEST_F(HomeFolderOnLinux, AFullDiskLeavesTheOldFileWhole) {
    const fs::path disk = home() / "disk";
    fs::create_directory(disk);
    const ::kelto::test::SmallDisk small(disk, 64 * 1024);
    if (!small.valid()) {
        GTEST_SKIP() << small.why();
    }
    const HomeFolder full(disk);
    const std::string old = "bob\n" + std::string(2000, 'Q');
    full.write("cache", old, HomeFolder::IfMissing::makeFolder);
    ASSERT_TRUE(small.fill());

    EXPECT_EQ(failureOf([&] { full.write("cache", "alice\n" + std::string(5000, 'R')); }),
              Kind::failed);
    EXPECT_EQ(full.read("cache"), old);
    EXPECT_EQ(namesIn(disk / ".kelto"), std::set<std::string>{"cache"});
}

}  // namespace
}  // namespace com::kelto::platform::test
