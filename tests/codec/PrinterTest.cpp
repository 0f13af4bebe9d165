#include <gtest/gtest.h>

#include "tests/support/PrintedLines.h"

#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "protocol/GamePacket.h"
#include "protocol/Printer.h"
#include "starter/codec/LogHelper.h"

namespace com::kelto::protocol {
namespace {

using ::kelto::test::printedLines;

std::string contents(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    return text;
}

class Quiet : public std::runtime_error {
public:
    Quiet() : std::runtime_error("") {}
};

TEST(Printer, WritesTextAsUtf8Bytes) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    Printer(file).println("中文");
    EXPECT_EQ(contents(file), "\xE4\xB8\xAD\xE6\x96\x87\n");
    std::fclose(file);
}

TEST(Printer, DescribesAnErrorByItsQualifiedTypeAndMessage) {
    EXPECT_EQ(describe(GamePacketException("未知编号:700")),
              "com.kelto.protocol.GamePacketException: 未知编号:700");
    EXPECT_EQ(describe(Quiet()), "com.kelto.protocol.(anonymous namespace).Quiet");
    EXPECT_EQ(describe(std::out_of_range("x")), "std.out_of_range: x");
}

TEST(Printer, TraceNamesEachNestedCause) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    try {
        try {
            throw std::out_of_range("position 9");
        } catch (...) {
            std::throw_with_nested(GamePacketException("outer"));
        }
    } catch (const std::exception& error) {
        Printer(file).printStackTrace(error);
    }
    const auto lines = printedLines(contents(file));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("GamePacketException"), std::string::npos);
    EXPECT_NE(lines[0].find(": outer"), std::string::npos);
    EXPECT_EQ(lines[1], "Caused by: std.out_of_range: position 9");
    std::fclose(file);
}

TEST(LogHelper, PrintsAnErrorsDescriptionTwice) {
    testing::internal::CaptureStdout();
    starter::LogHelper::println(GamePacketException("未知编号:700"));
    starter::LogHelper::println("GameProxy Shutdown(Worker-Thread)");
    const auto lines = printedLines(testing::internal::GetCapturedStdout());
    const std::string description = "com.kelto.protocol.GamePacketException: 未知编号:700";
    EXPECT_EQ(lines, (std::vector<std::string>{description, description,
                                               "GameProxy Shutdown(Worker-Thread)"}));
}

TEST(LogHelper, ErrorWithoutMessagePrintsItsTypeAlone) {
    testing::internal::CaptureStdout();
    starter::LogHelper::println(Quiet());
    const auto lines = printedLines(testing::internal::GetCapturedStdout());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "com.kelto.protocol.(anonymous namespace).Quiet");
}

TEST(Printer, LinesFromManyThreadsAndBothPrintersStayWhole) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const Printer first(file);
    const Printer second(file);
    constexpr int threads = 8;
    constexpr int perThread = 2000;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            const Printer& printer = t % 2 == 0 ? first : second;
            for (int i = 0; i < perThread; ++i) {
                // Long lines of one repeated letter: any mixing shows as a foreign letter.
                const char letter = static_cast<char>('a' + t);
                printer.println(std::to_string(t) + ":" + std::string(100 + i % 300, letter));
            }
        });
    }
    for (auto& w : workers)
        w.join();
    const auto lines = printedLines(contents(file));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(threads * perThread));
    for (const auto& line : lines) {
        const int t = line[0] - '0';
        ASSERT_EQ(line.substr(0, 2), std::to_string(t) + ":");
        ASSERT_EQ(line.find_first_not_of(static_cast<char>('a' + t), 2), std::string::npos) << line;
    }
    std::fclose(file);
}

}  // namespace
}  // namespace com::kelto::protocol
