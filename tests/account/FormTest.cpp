#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/BuildConfig.h"
#include "starter/account/AccountProtocol.h"
#include "tests/support/NamedRows.h"

namespace com::kelto::starter {
namespace {

using ::kelto::test::PrintTo;

struct TextCase {
    const char* name;
    std::string text;
    std::string expected;
};

class FormEncoding : public testing::TestWithParam<TextCase> {};

// The same rules hold for keys and for values.
TEST_P(FormEncoding, EncodesKeysAndValuesAlike) {
    const std::string& text = GetParam().text;
    const std::string& encoded = GetParam().expected;
    EXPECT_EQ(ofFormData(FormData().put("k", text)), "k=" + encoded);
    EXPECT_EQ(ofFormData(FormData().put(text, "v")), encoded + "=v");
}

INSTANTIATE_TEST_SUITE_P(
    Characters, FormEncoding,
    testing::Values(TextCase{"chinese_space_and_full_stop", "测试 a.b", "%E6%B5%8B%E8%AF%95+a.b"},
                    TextCase{"tilde", "~", "%7E"},
                    TextCase{"kept_as_they_are", "AZaz09.-*_", "AZaz09.-*_"},
                    TextCase{"form_separators", "a&b=c+d", "a%26b%3Dc%2Bd"},
                    TextCase{"percent_and_slash", "%/", "%25%2F"},
                    TextCase{"control_characters", "\t\n\r\x7f", "%09%0A%0D%7F"},
                    TextCase{"four_byte_character", "\xF0\x9F\x98\x80", "%F0%9F%98%80"},
                    TextCase{"spaces_only", "  ", "++"}, TextCase{"empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormData, JoinsEntriesInTheOrderTheyWerePut) {
    EXPECT_EQ(ofFormData(FormData()), "");
    EXPECT_EQ(ofFormData(FormData().put("b", "1").put("a", "").put("c", "3")), "b=1&a=&c=3");
    // A key put again keeps its place and takes the new value.
    EXPECT_EQ(ofFormData(FormData().put("b", "1").put("a", "2").put("b", "3")), "b=3&a=2");
    EXPECT_EQ(ofFormData(FormData().put("uin", std::int64_t{-9223372036854775807 - 1})),
              "uin=-9223372036854775808");
}

const MachineIdentifiers kMachine{"00-1a-2b-3c-4d-5e", "BFEBFBFF 000906EA", "Disk & Co"};

TEST(LoginForm, HoldsTheTrimmedNameTheUntrimmedPasswordAndTheBuiltInValuesInOrder) {
    const FormData form =
        loginForm(" \t测试 a.b\r\n", "  p w ", "0123456789abcdef0123456789abcdef", kMachine);
    const std::vector<FormData::Entry> expected{{"name", "测试 a.b"},
                                                {"pass", "  p w "},
                                                {"version", "V3.0.0"},
                                                {"client", "1.0.3.94"},
                                                {"sign", "0123456789abcdef0123456789abcdef"},
                                                {"mac", "00-1a-2b-3c-4d-5e"},
                                                {"cpu", "BFEBFBFF 000906EA"},
                                                {"disk", "Disk & Co"}};
    EXPECT_EQ(form.entries(), expected);
}

TEST(RegistrationForm, HoldsTheUinInDecimalAndNoVersionOrSignature) {
    const FormData form = registrationForm(" bob ", " pw ", *readUin("000123"), kMachine);
    const std::vector<FormData::Entry> expected{{"name", "bob"},
                                                {"pass", " pw "},
                                                {"uin", "123"},
                                                {"mac", "00-1a-2b-3c-4d-5e"},
                                                {"cpu", "BFEBFBFF 000906EA"},
                                                {"disk", "Disk & Co"}};
    EXPECT_EQ(form.entries(), expected);
}

TEST(LoginSignature, IsMadeOfTheSigningTextTheTrimmedNameThePasswordAndTheVersion) {
    ASSERT_EQ(SIGNING_TEXT.size(), 5U);
    const std::string signingText(SIGNING_TEXT);
    EXPECT_EQ(loginSignatureText("  bob\t", " pw "), signingText + "bob pw V3.0.0" + signingText);
    EXPECT_EQ(loginSignatureText("测试", ""), signingText + "测试V3.0.0" + signingText);
}

class Trimming : public testing::TestWithParam<TextCase> {};

TEST_P(Trimming, RemovesOnlyCharactersAtOrBelowSpace) {
    EXPECT_EQ(trimmed(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Ends, Trimming,
                         testing::Values(TextCase{"spaces_and_controls",
                                                  " \t\r\n\x01"
                                                  "a b\x1f \x7f",
                                                  "a b\x1f \x7f"},
                                         TextCase{"only_blanks", " \t \r\n", ""},
                                         TextCase{"empty", "", ""},
                                         TextCase{"inner_blanks_kept", "a  \t b", "a  \t b"},
                                         TextCase{"ideographic_space_kept",
                                                  "\xE3\x80\x80"
                                                  "a\xE3\x80\x80",
                                                  "\xE3\x80\x80"
                                                  "a\xE3\x80\x80"},
                                         TextCase{"no_break_space_kept",
                                                  "\xC2\xA0"
                                                  "a",
                                                  "\xC2\xA0"
                                                  "a"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct UinCase {
    const char* name;
    std::string text;
    std::optional<std::int64_t> expected;
};

class Uin : public testing::TestWithParam<UinCase> {};

TEST_P(Uin, ReadsASigned64BitDecimalNumber) {
    EXPECT_EQ(readUin(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Uin,
    testing::Values(UinCase{"leading_zeros_dropped", "000123", 123}, UinCase{"zeros", "007", 7},
                    UinCase{"largest", "9223372036854775807", std::int64_t{9223372036854775807}},
                    UinCase{"beyond_64_bits", "9223372036854775808", std::nullopt},
                    UinCase{"twenty_digits", "12345678901234567890", std::nullopt},
                    UinCase{"empty", "", std::nullopt}, UinCase{"letter", "12a", std::nullopt},
                    UinCase{"sign_only", "+", std::nullopt},
                    UinCase{"full_width_digits", "\xEF\xBC\x91\xEF\xBC\x92", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Endpoint, IsTheCompiledInHostOnPort7777) {
    EXPECT_EQ(gateway(), KELTO_GATEWAY_HOST_SETTING ":7777");
    EXPECT_EQ(loginUrl("10.0.0.1:7777"), "http://10.0.0.1:7777/login.do");
    EXPECT_EQ(registerUrl("10.0.0.1:7777"), "http://10.0.0.1:7777/register.do");
}

}  // namespace
}  // namespace com::kelto::starter
