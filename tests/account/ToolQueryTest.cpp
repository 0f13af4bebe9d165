#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Arguments.h"
#include "Environment.h"
#include "TestSupport.h"
#include "starter/account/InfoUtils.h"
#include "tests/support/NamedRows.h"

namespace com::kelto::starter {
namespace {

using namespace std::chrono_literals;

using ::kelto::test::PrintTo;

enum class Query { Cpu, Disk };

std::string ask(Query query) {
    return query == Query::Cpu ? InfoUtils::getCPUSerialNumber() : InfoUtils::getDiskSerialNumber();
}

void writeFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// A scratch working directory with the fake tool, named wmic, in its folder "bin".
class FakeTool {
public:
    FakeTool() {
        std::filesystem::create_directory("bin");
        std::filesystem::copy_file(program_, tool());
    }

    std::filesystem::path tool(const std::filesystem::path& folder = "bin") const {
        return scratch_.path() / folder / ("wmic" + program_.extension().string());
    }
    // Waits for the tool's end, so that its folder can go.
    testing::AssertionResult ended() const {
        return fixtures::eventually([] { return std::filesystem::exists("ended"); }, 40s,
                                    "the tool to end");
    }
    // Waits, once the tool has ended, until nothing of its process is left.
    testing::AssertionResult collected() const {
        const auto pid = fixtures::readRecord("arguments").pid;
        return fixtures::eventually([pid] { return fixtures::processGone(pid); }, 20s,
                                    "the ended tool's process to be collected");
    }

private:
    // Made absolute before the working directory changes.
    std::filesystem::path program_ = fixtures::fixtureProgram(KELTO_FAKE_WMIC);
    fixtures::ScratchDirectory scratch_;
};

struct OutputCase {
    const char* name;
    Query query;
    std::string output;
    std::string expected;
};

class ToolOutput : public testing::TestWithParam<OutputCase> {
protected:
    FakeTool fake_;
};

TEST_P(ToolOutput, GivesTheFirstValueLineTrimmed) {
    const auto path = fixtures::SearchPathOverride::first(fake_.tool().parent_path());
    writeFile("output", GetParam().output);
    EXPECT_EQ(ask(GetParam().query), GetParam().expected);
    ASSERT_TRUE(fake_.ended());
    EXPECT_TRUE(fake_.collected());
    const std::vector<std::string> arguments =
        GetParam().query == Query::Cpu ? std::vector<std::string>{"cpu", "get", "ProcessorId"}
                                       : std::vector<std::string>{"diskdrive", "get", "Caption"};
    EXPECT_EQ(fixtures::readRecord("arguments").arguments, arguments);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ToolOutput,
    testing::Values(
        OutputCase{"cpu_header_blank_line_then_padded_id", Query::Cpu,
                   "ProcessorId       \r\n\r\nBFEBFBFF000906EA  \r\n\r\n", "BFEBFBFF000906EA"},
        OutputCase{"cpu_cr_cr_lf_line_ends", Query::Cpu,
                   "ProcessorId       \r\r\nBFEBFBFF000906EA  \r\r\n\r\r\n", "BFEBFBFF000906EA"},
        OutputCase{"cpu_lf_line_ends", Query::Cpu, "ProcessorId\nABC\n", "ABC"},
        OutputCase{"cpu_cr_line_ends", Query::Cpu, "ProcessorId\rABC\r", "ABC"},
        OutputCase{"cpu_last_line_without_an_end", Query::Cpu, "ProcessorId\r\nABC", "ABC"},
        OutputCase{"cpu_header_only", Query::Cpu, "ProcessorId  \r\n\r\n", "unknown"},
        OutputCase{"cpu_nothing", Query::Cpu, "", "unknown"},
        OutputCase{"cpu_blank_lines_only", Query::Cpu, " \r\n\t\r\n", "unknown"},
        OutputCase{"cpu_header_word_inside_a_line_skips_it", Query::Cpu,
                   "ProcessorId\r\n  id: ProcessorId 1\r\nABC\r\n", "ABC"},
        OutputCase{"cpu_header_word_in_other_case_is_a_value", Query::Cpu,
                   "ProcessorId\r\nprocessorid 1\r\n", "processorid 1"},
        OutputCase{"cpu_control_characters_trimmed", Query::Cpu,
                   "ProcessorId\r\n\x01\t ABC D\x1f \r\n", "ABC D"},
        OutputCase{"disk_three_drives_first_wins", Query::Disk,
                   "Caption                 \r\r\nSamsung SSD 970 EVO 1TB  \r\r\nWDC WD10EZEX  "
                   "\r\r\nST1000DM003  \r\r\n\r\r\n",
                   "Samsung SSD 970 EVO 1TB"},
        OutputCase{"disk_header_only", Query::Disk, "Caption  \r\r\n\r\r\n", "unknown"},
        OutputCase{"disk_nothing", Query::Disk, "", "unknown"},
        OutputCase{"disk_header_word_inside_a_line_skips_it", Query::Disk,
                   "Caption\r\nNo Caption\r\nDisk A\r\n", "Disk A"},
        OutputCase{"disk_malformed_utf8_replaced", Query::Disk, "Caption\r\n\xff\xfe Disk\r\n",
                   "\xEF\xBF\xBD\xEF\xBF\xBD Disk"}),
    [](const auto& info) { return std::string(info.param.name); });

class MissingTool : public testing::TestWithParam<Query> {};

TEST_P(MissingTool, GivesUnknown) {
    FakeTool fake;
    std::filesystem::remove(fake.tool());
    const fixtures::SearchPathOverride path(fake.tool().parent_path().string());
    EXPECT_EQ(ask(GetParam()), "unknown");
}

// The working directory is the game's folder: a wmic there must not stand in for the system's.
TEST_P(MissingTool, IsNotTakenFromTheWorkingDirectory) {
    FakeTool fake;
    const fixtures::SearchPathOverride path(fake.tool().parent_path().string());
    std::filesystem::rename(fake.tool(), fake.tool("."));
    writeFile("output", "ProcessorId\r\nFROM-THE-GAME-FOLDER\r\nCaption\r\n");
    EXPECT_EQ(ask(GetParam()), "unknown");
    EXPECT_FALSE(std::filesystem::exists("arguments"));
}

struct PathCase {
    const char* name;
    // The entries of PATH; "<empty>" stands for the absolute path of an empty folder, "<bin>"
    // for that of the folder holding the tool.
    std::vector<std::string> entries;
    bool found;
};

class SearchPath : public testing::TestWithParam<PathCase> {};

// The tool lies in the working directory, the game's folder, and in its folder "bin". Empty and
// relative entries of PATH name those, and must not be searched.
TEST_P(SearchPath, TakesOnlyItsAbsoluteFolders) {
    FakeTool fake;
    std::filesystem::copy_file(fake.tool(), fake.tool("."));
    std::filesystem::create_directory("empty");
    std::string path;
    const auto& entries = GetParam().entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        path += i > 0 ? std::string(1, fixtures::kPathSeparator) : "";
        path += entries[i] == "<empty>" ? std::filesystem::absolute("empty").string()
                : entries[i] == "<bin>" ? fake.tool().parent_path().string()
                                        : entries[i];
    }
    const fixtures::SearchPathOverride override(path);
    writeFile("output", "ProcessorId\r\nID-1\r\n");
    EXPECT_EQ(ask(Query::Cpu), GetParam().found ? "ID-1" : "unknown") << "PATH " << path;
    if (GetParam().found) {
        ASSERT_TRUE(fake.ended());
    } else {
        EXPECT_FALSE(std::filesystem::exists("arguments")) << "the tool ran with PATH " << path;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, SearchPath,
    testing::Values(PathCase{"dot", {"."}, false}, PathCase{"empty_path", {""}, false},
                    PathCase{"empty_entry_first", {"", "<empty>"}, false},
                    PathCase{"empty_entry_last", {"<empty>", ""}, false},
                    PathCase{"empty_entry_between", {"<empty>", "", "<empty>"}, false},
                    PathCase{"relative_folder", {"bin"}, false},
                    PathCase{"dot_slash_folder", {"./bin"}, false},
                    PathCase{
                        "absolute_folder_after_relative_ones", {".", "", "bin", "<bin>"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(BothQueries, MissingTool, testing::Values(Query::Cpu, Query::Disk),
                         [](const auto& info) {
                             return std::string(info.param == Query::Cpu ? "cpu" : "disk");
                         });

TEST(ProcessorQuery, TakesItsLineWithoutWaitingForTheToolsEnd) {
    FakeTool fake;
    const auto path = fixtures::SearchPathOverride::first(fake.tool().parent_path());
    writeFile("output", "ProcessorId  \r\nBFEBFBFF000906EA  \r\n");
    writeFile("linger", "");
    EXPECT_EQ(InfoUtils::getCPUSerialNumber(), "BFEBFBFF000906EA");
    EXPECT_FALSE(std::filesystem::exists("ended"));
    writeFile("go", "");
    ASSERT_TRUE(fake.ended());
    EXPECT_TRUE(fake.collected());
}

struct HungCase {
    const char* name;
    Query query;
    std::string output;
};

class HungTool : public testing::TestWithParam<HungCase> {};

// Each case waits out InfoUtils::TOOL_LIMIT.
TEST_P(HungTool, GivesUnknownOnceTheLimitIsOver) {
    FakeTool fake;
    const auto path = fixtures::SearchPathOverride::first(fake.tool().parent_path());
    writeFile("linger", "");
    writeFile("output", GetParam().output);
    EXPECT_EQ(ask(GetParam().query), "unknown");
    writeFile("go", "");
    ASSERT_TRUE(fake.ended());
    EXPECT_TRUE(fake.collected());
}

INSTANTIATE_TEST_SUITE_P(Limit, HungTool,
                         testing::Values(HungCase{"cpu_without_its_line", Query::Cpu,
                                                  "ProcessorId  \r\n\r\n"},
                                         HungCase{"disk_listed_but_not_ended", Query::Disk,
                                                  "Caption  \r\nDisk A  \r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace com::kelto::starter
