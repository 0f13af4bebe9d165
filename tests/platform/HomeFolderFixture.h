#pragma once

// What the home folder's tests of every system share: a home of the test's own and the files
// in it, read and written around the facility.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "TestSupport.h"
#include "platform/HomeFolder.h"

namespace com::kelto::platform {

inline void PrintTo(HomeFolderError::Kind kind, std::ostream* out) {
    switch (kind) {
        case HomeFolderError::Kind::refused:
            *out << "refused";
            break;
        case HomeFolderError::Kind::tooLarge:
            *out << "tooLarge";
            break;
        case HomeFolderError::Kind::failed:
            *out << "failed";
            break;
    }
}

namespace test {

class HomeFolderTest : public testing::Test {
protected:
    const std::filesystem::path& home() const { return scratch_.path(); }
    std::filesystem::path kelto() const { return home() / ".kelto"; }
    HomeFolder folder() const { return HomeFolder(home()); }

    static void put(const std::filesystem::path& file, const std::string& bytes) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
        ASSERT_TRUE(out.flush()) << file;
    }
    static std::string bytesOf(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The names in `folder`: a save leaves nothing of its own behind.
    static std::set<std::string> namesIn(const std::filesystem::path& folder) {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
    // The kind of failure `call` throws; fails the test when it throws none.
    template <typename Call>
    static std::optional<HomeFolderError::Kind> failureOf(Call call) {
        try {
            call();
        } catch (const HomeFolderError& error) {
            return error.kind;
        }
        ADD_FAILURE() << "no HomeFolderError";
        return std::nullopt;
    }

private:
    fixtures::ScratchDirectory scratch_;
};

}  // namespace test
}  // namespace com::kelto::platform
