// The remembered login's file format, below the windows: the protected form's Base64 both
// ways, and what the reader makes of each form's edges. The windows' own tests read the file
// through the keyring; these need none, and run in the Windows build too.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "starter/account/RememberedLogin.h"
#include "tests/support/NamedRows.h"

namespace com::kelto::starter {

void PrintTo(const StoredLogin& login, std::ostream* out) {
    *out << "{account \"" << login.account << "\", ";
    if (const auto* clear = std::get_if<ClearPassword>(&login.password)) {
        *out << "clear \"" << clear->text << "\"}";
    } else if (const auto& blob = std::get<ProtectedPassword>(login.password).blob) {
        *out << "protected " << blob->size() << " bytes}";
    } else {
        *out << "protected, no Base64}";
    }
}

namespace {

using ::kelto::test::PrintTo;

std::vector<std::uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

StoredLogin protectedLogin(const std::string& account, std::optional<std::string> blob) {
    return {account, ProtectedPassword{blob ? std::optional(bytes(*blob)) : std::nullopt}};
}

// RFC 4648's examples, and every byte value.
TEST(StoredLogin, TheProtectedFormHoldsTheBlobInPaddedBase64) {
    const std::pair<std::string, std::string> vectors[] = {{"", ""},
                                                           {"f", "Zg=="},
                                                           {"fo", "Zm8="},
                                                           {"foo", "Zm9v"},
                                                           {"foob", "Zm9vYg=="},
                                                           {"fooba", "Zm9vYmE="},
                                                           {"foobar", "Zm9vYmFy"}};
    for (const auto& [blob, base64] : vectors) {
        SCOPED_TRACE(blob);
        const std::string text = protectedLoginText("bob", bytes(blob));
        EXPECT_EQ(text, "bob\n" + base64);
        EXPECT_EQ(readStoredLogin(text), protectedLogin("bob", blob));
    }
    std::string every;
    for (int value = 0; value < 256; ++value) {
        every += static_cast<char>(value);
    }
    EXPECT_EQ(readStoredLogin(protectedLoginText("玩家", bytes(every))),
              protectedLogin("玩家", every));
}

struct ReadCase {
    const char* name;
    std::string bytes;
    std::optional<StoredLogin> expected;
};

class ReadStoredLogin : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadStoredLogin, GivesTheFormsLoginOrNothing) {
    EXPECT_EQ(readStoredLogin(GetParam().bytes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ReadStoredLogin,
    testing::Values(
        ReadCase{"empty", "", std::nullopt},
        ReadCase{"neither_line_feed_nor_colon", "bob", std::nullopt},
        ReadCase{"clear", "bob:pa:ss:", StoredLogin{"bob", ClearPassword{"pa:ss:"}}},
        ReadCase{"clear_malformed_utf8",
                 "b\xff"
                 "b:p\xc3",
                 StoredLogin{"b\xef\xbf\xbd"
                             "b",
                             ClearPassword{"p\xef\xbf\xbd"}}},
        ReadCase{"protected_carriage_return_and_blanks", "b:b\r\n \t Zm9v \r\n",
                 protectedLogin("b:b", "foo")},
        ReadCase{"protected_without_padding", "bob\nZm8", protectedLogin("bob", "fo")},
        ReadCase{"protected_empty_second_line", "bob\n", protectedLogin("bob", "")},
        ReadCase{"protected_padding_that_does_not_fit", "bob\nZm8==", protectedLogin("bob", {})},
        ReadCase{"protected_padding_inside", "bob\nZg==Zg==", protectedLogin("bob", {})},
        ReadCase{"protected_lone_digit", "bob\nZm9vZ", protectedLogin("bob", {})},
        ReadCase{"protected_other_characters", "bob\n!!not base64!!", protectedLogin("bob", {})},
        ReadCase{"protected_third_line", "bob\nZm9v\nZm9v", protectedLogin("bob", {})}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace com::kelto::starter
