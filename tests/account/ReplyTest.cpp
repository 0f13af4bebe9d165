#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "starter/account/AccountProtocol.h"
#include "tests/support/NamedRows.h"

namespace com::kelto::starter {

// Outcomes as the failures show them.
void PrintTo(const Failed& failed, std::ostream* out) {
    *out << "Failed(\"" << failed.text << "\")";
}
void PrintTo(const LoggedIn& loggedIn, std::ostream* out) {
    *out << "LoggedIn(\"" << loggedIn.ticket << "\"";
    for (const auto& line : loggedIn.servers) {
        *out << ", \"" << line << "\"";
    }
    *out << ")";
}
void PrintTo(const Registered&, std::ostream* out) {
    *out << "Registered";
}

namespace {

using ::kelto::test::PrintTo;

const Failed kParseFailed{std::string(PARSE_FAILED)};

// A login reply that succeeds but for its `retcode`, given as `retcode`.
std::string withRetcode(const std::string& retcode) {
    return R"({"message":"m","token":"t","servers":"a,1/x","retcode":)" + retcode + "}";
}
const LoggedIn kLoggedIn{"t", {"a,1/x"}};
const Failed kRefused{"m"};

struct LoginCase {
    const char* name;
    std::optional<std::string> body;
    LoginOutcome expected;
};

class LoginReply : public testing::TestWithParam<LoginCase> {};

TEST_P(LoginReply, GivesItsOutcome) {
    EXPECT_EQ(readLoginReply(GetParam().body), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    NoObject, LoginReply,
    testing::Values(LoginCase{"no_reply", std::nullopt, kParseFailed},
                    LoginCase{"empty_body", "", kParseFailed},
                    LoginCase{"blank_body", " \r\n", kParseFailed},
                    LoginCase{"html_page", "<html><body>500</body></html>", kParseFailed},
                    LoginCase{"json_null", "null", kParseFailed},
                    LoginCase{"json_array", R"([{"retcode":0,"token":"t","servers":"a"}])",
                              kParseFailed},
                    LoginCase{"json_string", R"("{}")", kParseFailed},
                    LoginCase{"json_number", "0", kParseFailed},
                    LoginCase{"json_boolean", "true", kParseFailed},
                    LoginCase{"cut_off_object", R"({"retcode":0,"token":"t")", kParseFailed},
                    LoginCase{"text_after_the_object",
                              R"({"retcode":0,"token":"t","servers":"a"} x)", kParseFailed},
                    LoginCase{"two_objects", R"({"token":"t","servers":"a"}{})", kParseFailed}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Success, LoginReply,
    testing::Values(
        LoginCase{
            "ticket_and_servers",
            R"({"retcode":0,"message":"ok","token":"T-1","servers":"10.0.0.5,7000/一区\n10.0.0.6,7000/二区"})",
            LoggedIn{"T-1", {"10.0.0.5,7000/一区", "10.0.0.6,7000/二区"}}},
        LoginCase{"white_space_around", " \r\n\t{\"token\":\"t\",\"servers\":\"a,1/x\"} \n",
                  kLoggedIn},
        LoginCase{"retcode_missing", R"({"token":"t","servers":"a,1/x"})", kLoggedIn},
        LoginCase{"empty_servers_is_one_empty_line", R"({"retcode":0,"token":"t","servers":""})",
                  LoggedIn{"t", {""}}},
        LoginCase{"inner_empty_lines_kept_final_ones_dropped",
                  R"({"token":"t","servers":"a\n\nb\n\n"})", LoggedIn{"t", {"a", "", "b"}}},
        LoginCase{"leading_empty_line_kept", R"({"token":"t","servers":"\na"})",
                  LoggedIn{"t", {"", "a"}}},
        LoginCase{"carriage_return_stays_in_its_line", R"({"token":"t","servers":"a\r\nb\r"})",
                  LoggedIn{"t", {"a\r", "b\r"}}},
        LoginCase{
            "other_keys_ignored",
            R"({"Retcode":5,"RETCODE":5,"extra":[1,{"retcode":5}],"token":"t","servers":"a,1/x"})",
            kLoggedIn},
        LoginCase{"nested_keys_ignored",
                  R"({"data":{"retcode":-1,"token":""},"token":"t","servers":"a,1/x"})", kLoggedIn},
        LoginCase{"nested_a_million_deep",
                  R"({"x":)" + std::string(1'000'000, '[') + std::string(1'000'000, ']') +
                      R"(,"token":"t","servers":"a,1/x"})",
                  kLoggedIn},
        LoginCase{
            "last_of_a_repeated_key_counts",
            R"({"retcode":-1,"token":"","servers":1,"retcode":0,"token":"t","servers":"a,1/x"})",
            kLoggedIn},
        LoginCase{"escapes_decoded", R"({"token":"\u7968","servers":"\u4e00\u533a"})",
                  LoggedIn{"票", {"一区"}}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Refusal, LoginReply,
    testing::Values(
        LoginCase{"retcode_not_zero",
                  R"({"retcode":-1,"message":"密码错误","token":"t","servers":"a"})",
                  Failed{"密码错误"}},
        LoginCase{"message_missing", R"({"retcode":3})", Failed{""}},
        LoginCase{"message_not_a_string", R"({"retcode":3,"message":7})", Failed{""}},
        LoginCase{"token_empty", R"({"message":"m","token":"","servers":"a,1/x"})", kRefused},
        LoginCase{"token_missing", R"({"message":"m","servers":"a,1/x"})", kRefused},
        LoginCase{"token_not_a_string", R"({"message":"m","token":1,"servers":"a,1/x"})", kRefused},
        LoginCase{"servers_only_a_line_feed", R"({"message":"m","token":"t","servers":"\n"})",
                  kRefused},
        LoginCase{"servers_only_line_feeds", R"({"message":"m","token":"t","servers":"\n\n"})",
                  kRefused},
        LoginCase{"servers_missing", R"({"message":"m","token":"t"})", kRefused},
        LoginCase{"servers_an_array", R"({"message":"m","token":"t","servers":["a,1/x"]})",
                  kRefused},
        LoginCase{"servers_null", R"({"message":"m","token":"t","servers":null})", kRefused},
        LoginCase{"empty_object", "{}", Failed{""}}),
    [](const auto& info) { return std::string(info.param.name); });

// `retcode` counts only as a JSON number; as one it is a 32-bit integer.
INSTANTIATE_TEST_SUITE_P(
    Retcode, LoginReply,
    testing::Values(
        LoginCase{"zero", withRetcode("0"), kLoggedIn},
        LoginCase{"minus_one", withRetcode("-1"), kRefused},
        LoginCase{"string_one", withRetcode(R"("1")"), kLoggedIn},
        LoginCase{"string_minus_one", withRetcode(R"("-1")"), kLoggedIn},
        LoginCase{"true", withRetcode("true"), kLoggedIn},
        LoginCase{"false", withRetcode("false"), kLoggedIn},
        LoginCase{"null", withRetcode("null"), kLoggedIn},
        LoginCase{"object", withRetcode(R"({"code":1})"), kLoggedIn},
        LoginCase{"array", withRetcode("[1]"), kLoggedIn},
        LoginCase{"half", withRetcode("0.5"), kLoggedIn},
        LoginCase{"minus_half", withRetcode("-0.5"), kLoggedIn},
        LoginCase{"just_below_one", withRetcode("0.999999"), kLoggedIn},
        LoginCase{"one_and_a_half", withRetcode("1.5"), kRefused},
        LoginCase{"zero_with_exponent", withRetcode("0e5"), kLoggedIn},
        LoginCase{"small_exponent", withRetcode("1e-3"), kLoggedIn},
        LoginCase{"minus_zero", withRetcode("-0"), kLoggedIn},
        LoginCase{"two_to_the_32", withRetcode("4294967296"), kLoggedIn},
        LoginCase{"two_to_the_32_plus_one", withRetcode("4294967297"), kRefused},
        LoginCase{"minus_two_to_the_32", withRetcode("-4294967296"), kLoggedIn},
        LoginCase{"two_to_the_63", withRetcode("9223372036854775808"), kLoggedIn},
        LoginCase{"two_to_the_64", withRetcode("18446744073709551616"), kLoggedIn},
        LoginCase{"two_to_the_64_plus_one", withRetcode("18446744073709551617"), kRefused},
        LoginCase{"beyond_64_bits_low_bits_zero", withRetcode("79228162514264337593543950336"),
                  kLoggedIn},
        LoginCase{"minus_beyond_64_bits_low_bits_zero",
                  withRetcode("-79228162514264337593543950336"), kLoggedIn},
        // Fractions are clamped, not cut to their low bits.
        LoginCase{"two_to_the_32_as_a_fraction", withRetcode("4294967296.0"), kRefused},
        LoginCase{"two_to_the_32_with_exponent", withRetcode("4.294967296e9"), kRefused},
        LoginCase{"huge_exponent", withRetcode("1e400"), kRefused},
        LoginCase{"huge_negative_exponent", withRetcode("-1e400"), kRefused},
        LoginCase{"huge_exponent_elsewhere",
                  R"({"x":[1e400,-1E+999],"y":{"z":2.5e999},"token":"t","servers":"a,1/x"})",
                  kLoggedIn},
        // Integers too wide for a double: 10^400 has its low 32 bits zero.
        LoginCase{"integer_too_wide_for_a_double", withRetcode("1" + std::string(400, '0')),
                  kLoggedIn},
        LoginCase{"integer_too_wide_for_a_double_plus_one",
                  withRetcode("1" + std::string(399, '0') + "1"), kRefused}),
    [](const auto& info) { return std::string(info.param.name); });

struct RegistrationCase {
    const char* name;
    std::optional<std::string> body;
    RegistrationOutcome expected;
};

class RegistrationReply : public testing::TestWithParam<RegistrationCase> {};

TEST_P(RegistrationReply, GivesItsOutcome) {
    EXPECT_EQ(readRegistrationReply(GetParam().body), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, RegistrationReply,
    testing::Values(
        RegistrationCase{"no_reply", std::nullopt, kParseFailed},
        RegistrationCase{"empty_body", "", kParseFailed},
        RegistrationCase{"json_null", "null", kParseFailed},
        RegistrationCase{"html_page", "<html></html>", kParseFailed},
        RegistrationCase{"json_array", "[]", kParseFailed},
        RegistrationCase{"empty_object", "{}", Registered{}},
        RegistrationCase{"retcode_zero_no_token_no_servers", R"({"retcode":0})", Registered{}},
        RegistrationCase{"refused_with_message", R"({"retcode":1,"message":"账号已存在"})",
                         Failed{"账号已存在"}},
        RegistrationCase{"refused_without_message", R"({"retcode":-1})", Failed{""}},
        RegistrationCase{"retcode_a_string", R"({"retcode":"1","message":"m"})", Registered{}},
        RegistrationCase{"retcode_a_fraction", R"({"retcode":0.9,"message":"m"})", Registered{}},
        RegistrationCase{"retcode_low_bits_zero", R"({"retcode":4294967296,"message":"m"})",
                         Registered{}},
        RegistrationCase{"retcode_clamped", R"({"retcode":-4294967296.5,"message":"m"})",
                         Failed{"m"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace com::kelto::starter
