#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include "Arguments.h"
#include "TestSupport.h"
#include "platform/Process.h"
#include "tests/support/NamedRows.h"

namespace com::kelto::platform {
namespace {

using namespace std::chrono_literals;

using ::kelto::test::PrintTo;

struct CommandLineCase {
    const char* name;
    std::vector<std::string> command;
    std::string expected;
};

class WindowsCommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(WindowsCommandLine, QuotesSoThatEachArgumentReadsBackWhole) {
    EXPECT_EQ(windowsCommandLine(GetParam().command), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Quoting, WindowsCommandLine,
    testing::Values(
        CommandLineCase{"bare_word_stays_bare", {"prog", "abc"}, "prog abc"},
        CommandLineCase{"program_slashes_become_backslashes",
                        {"Binaries/Win64/MMOGame-Win64-Shipping.exe", "x"},
                        R"(Binaries\Win64\MMOGame-Win64-Shipping.exe x)"},
        CommandLineCase{"program_with_a_space_is_quoted",
                        {"C:/Program Files/a.exe"},
                        R"("C:\Program Files\a.exe")"},
        CommandLineCase{"spaces_are_quoted", {"p", "a b"}, R"(p "a b")"},
        CommandLineCase{"tab_is_quoted", {"p", "a\tb"}, "p \"a\tb\""},
        CommandLineCase{"empty_argument_is_a_pair_of_quotes", {"p", ""}, R"(p "")"},
        CommandLineCase{"inner_quotes_are_escaped", {"p", R"(say "hi")"}, R"(p "say \"hi\"")"},
        CommandLineCase{"a_quote_alone_needs_quotes", {"p", R"(a"b)"}, R"(p "a\"b")"},
        CommandLineCase{"backslashes_inside_stay", {"p", R"(a\b\\c d)"}, R"(p "a\b\\c d")"},
        CommandLineCase{"trailing_backslashes_are_doubled", {"p", R"(a b\\)"}, R"(p "a b\\\\")"},
        CommandLineCase{
            "backslashes_before_a_quote_are_doubled", {"p", R"(a\"b)"}, R"(p "a\\\"b")"},
        CommandLineCase{"bare_backslashes_stay", {"p", R"(a\\b)"}, R"(p a\\b)"},
        CommandLineCase{"each_argument_on_its_own", {"p", "a", "b c"}, R"(p a "b c")"},
        // Without quotes inside, the argument is only wrapped in quotes.
        CommandLineCase{
            "game_argument_is_wrapped_unchanged",
            {"Binaries/Win64/MMOGame-Win64-Shipping.exe",
             "-wegame=1,1,127.0.0.1,18073,1,1,127.0.0.1,18073,风云 一区 /ip:1,1,127.0.0.1 "
             "/port:18073 "
             "/ticket:T-1 /AreaName:风云 一区"},
            "Binaries\\Win64\\MMOGame-Win64-Shipping.exe "
            "\"-wegame=1,1,127.0.0.1,18073,1,1,127.0.0.1,"
            "18073,风云 一区 /ip:1,1,127.0.0.1 /port:18073 /ticket:T-1 /AreaName:风云 一区\""},
        CommandLineCase{"area_name_with_a_quote_stays_in_its_argument",
                        {"game.exe", R"(/ticket:T /AreaName:一" /evil:1)"},
                        R"(game.exe "/ticket:T /AreaName:一\" /evil:1")"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowsCommandLineErrors, RefusesWhatNoCommandLineCanSay) {
    EXPECT_THROW(windowsCommandLine({}), std::invalid_argument);
    EXPECT_THROW(windowsCommandLine({R"(a"b.exe)", "x"}), std::invalid_argument);
}

const std::filesystem::path& printArguments() {
    static const std::filesystem::path program = fixtures::fixtureProgram(KELTO_PRINT_ARGUMENTS);
    return program;
}

struct ArgumentCase {
    const char* name;
    std::string argument;
};

class StartedProgram : public testing::TestWithParam<ArgumentCase> {
protected:
    // The program's path is made absolute before the working directory changes.
    std::filesystem::path program_ = printArguments();
    fixtures::ScratchDirectory scratch_;
};

TEST_P(StartedProgram, ReceivesExactlyItsOneArgumentAndIsPolledUntilItEnds) {
    const auto process = Process::start({program_.string(), GetParam().argument});
    ASSERT_TRUE(process);
    ASSERT_TRUE(fixtures::eventually([] { return std::filesystem::exists("arguments"); }, 20s,
                                     "the program to record its arguments"));
    EXPECT_TRUE(fixtures::eventually([] { return std::filesystem::exists("input-ended"); }, 20s,
                                     "the program's standard input to end"));
    EXPECT_TRUE(process->isAlive());
    std::ofstream("go").close();
    ASSERT_TRUE(fixtures::eventually([&] { return !process->isAlive(); }, 20s,
                                     "the program to end after \"go\""));
    EXPECT_FALSE(process->isAlive());

    const fixtures::Recorded recorded = fixtures::readRecord("arguments");
    EXPECT_EQ(recorded.arguments, std::vector<std::string>{GetParam().argument});
    EXPECT_EQ(recorded.pid, process->pid());
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, StartedProgram,
    testing::Values(
        ArgumentCase{"plain", "plain"}, ArgumentCase{"spaces", "风云 一区  two"},
        ArgumentCase{"inner_quotes", R"(say "hi" "" there)"},
        ArgumentCase{"trailing_backslash", R"(一区\)"},
        ArgumentCase{"trailing_backslashes", R"(a b\\)"},
        ArgumentCase{"backslashes_before_quote", R"(a\\"b c\")"}, ArgumentCase{"empty", ""},
        ArgumentCase{"tab", "a\tb"},
        ArgumentCase{"game_argument_with_a_quoted_area",
                     R"(-wegame=1,1,127.0.0.1,18071,1,1,127.0.0.1,18071,"一区 /ip:1,1,127.0.0.1 )"
                     R"(/port:18071 /ticket:T /AreaName:"一区)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartedProgramHandles, KeepNoneOfTheLaunchersSockets) {
    const std::filesystem::path program = printArguments();
    fixtures::ScratchDirectory scratch;
    asio::io_context io;
    asio::ip::tcp::acceptor listener(io, {asio::ip::address_v4::loopback(), 0});
    const auto port = listener.local_endpoint().port();
    const auto process = Process::start({program.string(), "x"});
    ASSERT_TRUE(fixtures::eventually([] { return std::filesystem::exists("arguments"); }, 20s,
                                     "the program to record its arguments"));
    listener.close();

    // Only a copy held by the child could still hold the port.
    asio::ip::tcp::acceptor again(io, asio::ip::tcp::v4());
    std::error_code taken;
    again.bind({asio::ip::address_v4::loopback(), port}, taken);
    EXPECT_FALSE(taken) << "the child holds the launcher's listening socket: " << taken.message();
    std::ofstream("go").close();
    EXPECT_TRUE(fixtures::eventually([&] { return !process->isAlive(); }, 20s,
                                     "the program to end after \"go\""));
}

TEST(StartFailure, IsReportedAsTheSystemGaveIt) {
    fixtures::ScratchDirectory scratch;
    std::filesystem::create_directory("folder.exe");
    EXPECT_THROW(Process::start({"missing.exe", "x"}), std::system_error);
    EXPECT_THROW(Process::start({"folder.exe", "x"}), std::system_error);
    EXPECT_THROW(Process::start({}), std::invalid_argument);
}

}  // namespace
}  // namespace com::kelto::platform
