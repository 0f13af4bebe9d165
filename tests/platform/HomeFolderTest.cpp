// The home folder's files on this system: what is written reads back whole, a file too large
// counts as damaged, what is no regular file reads as absent, and a folder that is no folder
// is refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/platform/HomeFolderFixture.h"

namespace com::kelto::platform::test {
namespace {

using Kind = HomeFolderError::Kind;
using IfMissing = HomeFolder::IfMissing;
constexpr std::size_t LIMIT = HomeFolder::MAX_FILE_SIZE;

TEST_F(HomeFolderTest, AMissingFolderOrFileReadsAsAbsent) {
    EXPECT_EQ(folder().read("cache"), std::nullopt);
    folder().prepare();
    EXPECT_TRUE(std::filesystem::is_directory(kelto()));
    EXPECT_EQ(folder().read("cache"), std::nullopt);
}

TEST_F(HomeFolderTest, AMissingHomeIsMadeWithTheFolder) {
    const HomeFolder deeper(home() / "a" / "b");
    deeper.prepare();
    EXPECT_TRUE(std::filesystem::is_directory(home() / "a" / "b" / ".kelto"));
}

TEST_F(HomeFolderTest, AWriteReadsBackWholeAndReplacesTheOldFile) {
    folder().prepare();
    put(kelto() / "cache", std::string(3000, 'o'));
    const std::string sizes[] = {"", "x", "bob\nQUJD", std::string(LIMIT, 'z')};
    for (const std::string& bytes : sizes) {
        SCOPED_TRACE(bytes.size());
        folder().write("cache", bytes);
        EXPECT_EQ(folder().read("cache"), bytes);
        EXPECT_EQ(bytesOf(kelto() / "cache"), bytes);
        EXPECT_EQ(namesIn(kelto()), std::set<std::string>{"cache"});
    }
}

TEST_F(HomeFolderTest, AWriteMakesAMissingFolderOnlyWhenAsked) {
    EXPECT_EQ(failureOf([&] { folder().write("cache-1-x", "{}"); }), Kind::failed);
    EXPECT_FALSE(std::filesystem::exists(kelto()));
    folder().write("cache", "bob", IfMissing::makeFolder);
    EXPECT_EQ(bytesOf(kelto() / "cache"), "bob");
}

TEST_F(HomeFolderTest, AFileOverTheLimitCountsAsDamaged) {
    folder().prepare();
    put(kelto() / "cache", std::string(LIMIT + 1, 'z'));
    EXPECT_EQ(failureOf([&] { folder().read("cache"); }), Kind::tooLarge);
    // 100 MB, sparse where the system can.
    std::filesystem::resize_file(kelto() / "cache", 100 * 1024 * 1024);
    EXPECT_EQ(failureOf([&] { folder().read("cache"); }), Kind::tooLarge);
}

TEST_F(HomeFolderTest, AFolderAtTheFilesNameReadsAsAbsentAndIsNotReplaced) {
    folder().prepare();
    std::filesystem::create_directory(kelto() / "cache");
    put(kelto() / "cache" / "inside", "kept");
    EXPECT_EQ(folder().read("cache"), std::nullopt);
    EXPECT_EQ(failureOf([&] { folder().write("cache", "bob"); }), Kind::failed);
    EXPECT_EQ(bytesOf(kelto() / "cache" / "inside"), "kept");
    EXPECT_EQ(namesIn(kelto()), std::set<std::string>{"cache"});
}

TEST_F(HomeFolderTest, AFileInTheFoldersPlaceIsRefused) {
    put(kelto(), "not a folder");
    EXPECT_EQ(failureOf([&] { folder().read("cache"); }), Kind::refused);
    EXPECT_EQ(failureOf([&] { folder().write("cache", "bob"); }), Kind::refused);
    EXPECT_EQ(failureOf([&] { folder().prepare(); }), Kind::refused);
    EXPECT_EQ(bytesOf(kelto()), "not a folder");
}

}  // namespace
}  // namespace com::kelto::platform::test
