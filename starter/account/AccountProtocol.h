#pragma once

// What goes to the account server and what its replies mean: the endpoint, the forms of a login
// and of a registration, the text the login signature is made of, and the reading of a reply
// into an outcome. Plain functions, so that the windows only gather the input, hash the
// signature and show the outcome. All texts are UTF-8.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace com::kelto::starter {

// The account server's port; its host is compiled in (GATEWAY_HOST, protocol/BuildConfig.h).
inline constexpr int GATEWAY_PORT = 7777;
// The launcher's version: the login form's `version`, and part of the signature.
inline constexpr std::string_view STARTER_VERSION = "V3.0.0";
// The game client's version: the login form's `client`.
inline constexpr std::string_view CLIENT_VERSION = "1.0.3.94";
// The failure shown when no reply came or the reply is no JSON object.
inline constexpr std::string_view PARSE_FAILED = "数据解析失败";

// The account server's endpoint: the compiled-in host, a colon and GATEWAY_PORT.
std::string gateway();
// "http://<gateway>/login.do".
std::string loginUrl(std::string_view gateway);
// "http://<gateway>/register.do".
std::string registerUrl(std::string_view gateway);

// `text` without the characters of code 0 to 32 (space and the control characters) at either
// end; every other character, other white space included, stays.
std::string trimmed(std::string_view text);

// A signed decimal number as the registration's `uin` reads the QQ text: an optional "+" or "-"
// and then ASCII digits only; leading zeros are fine. Nothing for any other text and for a
// value outside the 64-bit range.
std::optional<std::int64_t> readUin(std::string_view text);

// A form: keys with their values as text, in the order the keys were first put.
class FormData {
public:
    using Entry = std::pair<std::string, std::string>;

    // Sets `key` to `value`; a key that was put before keeps its place.
    FormData& put(std::string_view key, std::string_view value);
    // The same with the number's decimal digits.
    FormData& put(std::string_view key, std::int64_t value);

    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

// The request body of `form`: "key=value" for each entry in order, joined by "&", each key and
// value in the HTML form encoding over UTF-8 (ASCII letters, digits and ". - * _" stay, a space
// becomes "+", every other byte is "%" and two upper-case hexadecimal digits).
std::string ofFormData(const FormData& form);

// The three machine identifiers every request carries.
struct MachineIdentifiers {
    std::string mac;
    std::string cpu;
    std::string disk;

    // Asks InfoUtils for them anew, in the order mac, cpu, disk. Blocks while the tool runs.
    static MachineIdentifiers ofThisMachine();
};

// The text whose MD5, as 32 lower-case hexadecimal digits, is the login's `sign`: the signing
// text, `account` trimmed, `password` as typed, STARTER_VERSION and the signing text again.
// It holds the compiled-in secret: hash it and drop it, never show or log it.
std::string loginSignatureText(std::string_view account, std::string_view password);

// The login form in its order on the wire: name (`account` trimmed), pass (`password` as typed),
// version, client, sign, mac, cpu, disk.
FormData loginForm(std::string_view account, std::string_view password, std::string_view sign,
                   const MachineIdentifiers& machine);

// The registration form in its order on the wire: name (`account` trimmed), pass (`password`
// as typed), uin (`uin` in decimal), mac, cpu, disk.
FormData registrationForm(std::string_view account, std::string_view password, std::int64_t uin,
                          const MachineIdentifiers& machine);

// A request that did not succeed: the text the window shows (possibly empty).
struct Failed {
    std::string text;
    friend bool operator==(const Failed&, const Failed&) = default;
};

// A successful login: the ticket and the server lines, in order, for the server list.
struct LoggedIn {
    std::string ticket;
    std::vector<std::string> servers;
    friend bool operator==(const LoggedIn&, const LoggedIn&) = default;
};

// A successful registration.
struct Registered {
    friend bool operator==(const Registered&, const Registered&) = default;
};

using LoginOutcome = std::variant<Failed, LoggedIn>;
using RegistrationOutcome = std::variant<Failed, Registered>;

// A reply's body as text: `bytes` decoded to UTF-8 by the charset that `contentType` (the
// reply's Content-Type value, empty when it had none) names, by UTF-8 when it names none or one
// this system does not know; what is not valid becomes U+FFFD (or, in another charset, what
// the system puts for it).
std::string replyText(std::string_view contentType, std::string_view bytes);

// The outcome of a login reply's body, nothing when no reply came. A success needs `retcode` 0,
// a non-empty `token` and at least one line of `servers`; every other JSON object fails with its
// `message`, and no reply or anything but a JSON object fails with PARSE_FAILED.
LoginOutcome readLoginReply(const std::optional<std::string>& body);

// The outcome of a registration reply's body, nothing when no reply came: a success when
// `retcode` is 0 (also when it is missing), else a failure with its `message`; no reply or
// anything but a JSON object fails with PARSE_FAILED.
RegistrationOutcome readRegistrationReply(const std::optional<std::string>& body);

}  // namespace com::kelto::starter
