#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "starter/account/ServerLine.h"
#include "tests/support/NamedRows.h"

namespace com::kelto::starter {

void PrintTo(const ServerLine& line, std::ostream* out) {
    *out << "{area \"" << line.areaName << "\", host \"" << line.ip << "\", port " << line.port
         << "}";
}

namespace {

using ::kelto::test::PrintTo;

struct LineCase {
    const char* name;
    std::string line;
    std::optional<ServerLine> expected;
};

class ServerLines : public testing::TestWithParam<LineCase> {};

TEST_P(ServerLines, GiveHostPortAndAreaOrNothing) {
    EXPECT_EQ(parseServerLine(GetParam().line), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ServerLines,
    testing::Values(
        LineCase{"plain", "10.0.0.5,7000/一区", ServerLine{"一区", "10.0.0.5", 7000}},
        LineCase{"area_ends_at_its_slash", "a,7000/二区/x", ServerLine{"二区", "a", 7000}},
        LineCase{"area_ends_at_the_next_comma", "a,7000/三区,x", ServerLine{"三区", "a", 7000}},
        LineCase{"no_area", "a,7000/", std::nullopt}, LineCase{"no_port", "a,/四区", std::nullopt},
        LineCase{"port_not_a_number", "a,x7000/五区", std::nullopt},
        LineCase{"slash_only_in_the_host", "a/b,7000", std::nullopt},
        LineCase{"slash_in_the_host", "a/b,7000/六区", ServerLine{"六区", "a/b", 7000}},
        LineCase{"empty_host", ",7000/七区", ServerLine{"七区", "", 7000}},
        LineCase{"no_slash", "10.0.0.5,7000", std::nullopt},
        LineCase{"no_comma", "10.0.0.5/7000", std::nullopt},
        LineCase{"space_before_the_port", "10.0.0.5, 7000/一区", std::nullopt},
        LineCase{"plus_before_the_port", "10.0.0.5,+7000/一区",
                 ServerLine{"一区", "10.0.0.5", 7000}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Edges, ServerLines,
    testing::Values(LineCase{"empty", "", std::nullopt},
                    LineCase{"host_and_area_kept_as_they_are", " h ,7000/ 一区 \r",
                             ServerLine{" 一区 \r", " h ", 7000}},
                    LineCase{"space_after_the_port", "a,7000 /x", std::nullopt},
                    LineCase{"sign_only", "a,+/x", std::nullopt},
                    LineCase{"two_signs", "a,+-1/x", std::nullopt},
                    LineCase{"negative_port", "a,-1/x", ServerLine{"x", "a", -1}},
                    LineCase{"port_zero", "a,0/x", ServerLine{"x", "a", 0}},
                    LineCase{"port_beyond_65535", "a,70000/x", ServerLine{"x", "a", 70000}},
                    LineCase{"largest_port", "a,2147483647/x", ServerLine{"x", "a", 2147483647}},
                    LineCase{"port_beyond_32_bits", "a,2147483648/x", std::nullopt},
                    LineCase{"smallest_port", "a,-2147483648/x",
                             ServerLine{"x", "a", -2147483647 - 1}},
                    LineCase{"port_below_32_bits", "a,-2147483649/x", std::nullopt},
                    LineCase{"full_width_digits", "a,\xEF\xBC\x97\xEF\xBC\x90/x", std::nullopt},
                    LineCase{"empty_area_between_slashes", "a,7000//x", ServerLine{"", "a", 7000}},
                    LineCase{"trailing_slashes_dropped", "a,7000/x//", ServerLine{"x", "a", 7000}},
                    LineCase{"trailing_commas_dropped", "a,7000/x,,,", ServerLine{"x", "a", 7000}},
                    LineCase{"only_slashes_after_the_comma", "a,//", std::nullopt},
                    LineCase{"only_a_trailing_comma", "a/b,", std::nullopt},
                    LineCase{"empty_second_piece", "a,,7000/x", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace com::kelto::starter
