// The remembered login's file, as hostile as it comes. The input is read as the file: what
// comes out is UTF-8 and the file's own start, and a second line that reads as Base64 writes
// back as the same digits, padded, up to the bits its last digit leaves over. The input also
// makes a login to write: the account its first line without carriage returns (the fields take
// no line break), the blob its rest; reading the protected text back gives that account and
// that blob.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "protocol/Utf8.h"
#include "starter/account/AccountProtocol.h"
#include "starter/account/RememberedLogin.h"

using namespace com::kelto;
using namespace com::kelto::starter;

namespace {

constexpr std::string_view DIGITS =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string utf8(std::string_view bytes) {
    return protocol::decodeUtf8(
        {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

bool isUtf8(std::string_view text) {
    return utf8(text) == text;
}

std::string_view withoutPadding(std::string_view text) {
    while (text.ends_with('=')) {
        text.remove_suffix(1);
    }
    return text;
}

// `blob`, read from the Base64 text `read`, written again: the same digits but the last, whose
// bits beyond the blob's last byte are zero, and the padding to a multiple of four.
void checkWrittenAgain(std::string_view read, const std::vector<std::uint8_t>& blob) {
    const std::string text = protectedLoginText("a", blob);
    const std::string_view written = std::string_view(text).substr(2);
    const std::string_view digits = withoutPadding(read);
    const std::string_view writtenDigits = withoutPadding(written);
    if (written.size() % 4 != 0 || written.size() - writtenDigits.size() > 2 ||
        writtenDigits.size() != digits.size())
        std::abort();
    if (digits.empty()) {
        return;
    }
    const std::size_t last = digits.size() - 1;
    // Two digits make one byte and four bits over, three two bytes and two bits over.
    const unsigned over = digits.size() % 4 == 2 ? 0xF : digits.size() % 4 == 3 ? 0x3 : 0;
    if (writtenDigits.substr(0, last) != digits.substr(0, last) ||
        DIGITS.find(writtenDigits[last]) != (DIGITS.find(digits[last]) & ~over))
        std::abort();
}

void checkRead(std::string_view bytes) {
    const std::optional<StoredLogin> login = readStoredLogin(bytes);
    const std::size_t lineFeed = bytes.find('\n');
    if (!login) {
        if (lineFeed != std::string_view::npos || bytes.find(':') != std::string_view::npos)
            std::abort();
        return;
    }
    if (const auto* clear = std::get_if<ClearPassword>(&login->password)) {
        // Of a file in UTF-8, the clear form gives back every byte.
        if (lineFeed != std::string_view::npos || !isUtf8(login->account) || !isUtf8(clear->text) ||
            login->account.find(':') != std::string::npos ||
            (isUtf8(bytes) && login->account + ":" + clear->text != bytes))
            std::abort();
        return;
    }
    if (lineFeed == std::string_view::npos)
        std::abort();
    std::string_view first = bytes.substr(0, lineFeed);
    if (first.ends_with('\r')) {
        first.remove_suffix(1);
    }
    if (login->account != utf8(first))
        std::abort();
    if (const auto& blob = std::get<ProtectedPassword>(login->password).blob) {
        checkWrittenAgain(trimmed(bytes.substr(lineFeed + 1)), *blob);
    }
}

void checkWritten(std::string_view input) {
    const std::size_t lineFeed = input.find('\n');
    std::string account;
    for (const char c : input.substr(0, lineFeed)) {
        if (c != '\r') {
            account += c;
        }
    }
    const std::string_view rest =
        lineFeed == std::string_view::npos ? std::string_view() : input.substr(lineFeed + 1);
    const std::vector<std::uint8_t> blob(rest.begin(), rest.end());
    const StoredLogin expected{utf8(account), ProtectedPassword{blob}};
    if (readStoredLogin(protectedLoginText(account, blob)) != expected)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    checkRead(input);
    checkWritten(input);
    return 0;
}
