#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/Charset.h"
#include "tests/support/NamedRows.h"

namespace com::kelto::platform {
namespace {

using ::kelto::test::PrintTo;

// "登录失败" in UTF-8 and in GBK.
const std::string kUtf8 = "\xE7\x99\xBB\xE5\xBD\x95\xE5\xA4\xB1\xE8\xB4\xA5";
const std::string kGbk = "\xB5\xC7\xC2\xBC\xCA\xA7\xB0\xDC";

struct CharsetCase {
    const char* name;
    std::string charset;
    std::string bytes;
    std::optional<std::string> expected;
};

class Charsets : public testing::TestWithParam<CharsetCase> {};

TEST_P(Charsets, DecodeToUtf8OrAreUnknown) {
    EXPECT_EQ(decodeCharset(GetParam().bytes, GetParam().charset), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Known, Charsets,
    testing::Values(CharsetCase{"utf_8", "UTF-8", kUtf8, kUtf8},
                    CharsetCase{"gbk", "GBK", kGbk, kUtf8},
                    CharsetCase{"gbk_in_lower_case", "gbk", kGbk, kUtf8},
                    CharsetCase{"gb2312", "GB2312", kGbk, kUtf8},
                    CharsetCase{"ascii_in_gbk", "GBK", R"({"retcode":0})", R"({"retcode":0})"},
                    CharsetCase{"iso_8859_1", "ISO-8859-1", "caf\xE9 \x80\xFF",
                                "caf\xC3\xA9 \xC2\x80\xC3\xBF"},
                    CharsetCase{"latin1_alias", "latin1", "\xE9", "\xC3\xA9"},
                    CharsetCase{"windows_1252", "windows-1252", "\x80", "\xE2\x82\xAC"},
                    CharsetCase{"nothing_to_decode", "GBK", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Unknown, Charsets,
    testing::Values(CharsetCase{"no_such_set", "x-no-such-charset", "a", std::nullopt},
                    CharsetCase{"empty_name", "", "a", std::nullopt},
                    CharsetCase{"name_with_options", "UTF-8//IGNORE", "a", std::nullopt},
                    CharsetCase{"name_with_a_path", "../../gconv/x", "a", std::nullopt},
                    CharsetCase{"name_with_a_space", "GBK x", "a", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace com::kelto::platform
