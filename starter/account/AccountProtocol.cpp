#include "starter/account/AccountProtocol.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/Charset.h"
#include "protocol/BuildConfig.h"
#include "protocol/Truncate.h"
#include "protocol/Utf8.h"
#include "starter/account/InfoUtils.h"
#include "starter/account/TextPieces.h"

namespace com::kelto::starter {
namespace {

using Json = nlohmann::json;

bool staysInForm(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '*' || c == '_';
}

void appendEncoded(std::string& out, std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (staysInForm(byte)) {
            out += c;
        } else if (byte == ' ') {
            out += '+';
        } else {
            out += '%';
            out += HEX[byte >> 4];
            out += HEX[byte & 0x0F];
        }
    }
}

// `form` closed by the machine identifiers, as both forms are.
FormData withMachine(FormData form, const MachineIdentifiers& machine) {
    form.put("mac", machine.mac).put("cpu", machine.cpu).put("disk", machine.disk);
    return form;
}

bool sameLetters(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        };
        return lower(x) == lower(y);
    });
}

std::string_view withoutBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The charset parameter of a Content-Type value, without its quotes; empty when there is none.
std::string_view charsetOf(std::string_view contentType) {
    std::string_view rest = contentType;
    for (std::size_t semicolon = rest.find(';'); semicolon != std::string_view::npos;
         semicolon = rest.find(';')) {
        rest.remove_prefix(semicolon + 1);
        const std::string_view parameter = rest.substr(0, rest.find(';'));
        const std::size_t equals = parameter.find('=');
        if (equals == std::string_view::npos ||
            !sameLetters(withoutBlanks(parameter.substr(0, equals)), "charset")) {
            continue;
        }
        std::string_view value = withoutBlanks(parameter.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        return value;
    }
    return {};
}

// `retcode` as a 32-bit number. Integers keep their low 32 bits, however wide they are written;
// other numbers lose their fraction toward zero and are clamped to the 32-bit range.
std::int32_t lowBits(std::uint64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// A number the JSON reader gives as a double, with its written form: a fraction, or an integer
// too wide for 64 bits.
std::int32_t ofWideNumber(double value, std::string_view written) {
    if (written.find_first_of(".eE") == std::string_view::npos) {
        // An integer beyond 64 bits: its low 32 bits, digit by digit (arithmetic modulo 2^32).
        std::uint32_t low = 0;
        for (const char c : written) {
            if (c >= '0' && c <= '9') {
                low = low * 10U + static_cast<std::uint32_t>(c - '0');
            }
        }
        return static_cast<std::int32_t>(written.front() == '-' ? 0U - low : low);
    }
    return protocol::truncateToInt32(value);
}

// The four keys of a reply that are read, each with its value when that has the expected JSON
// type. A key given twice counts with its last value.
struct ReplyFields {
    std::optional<std::int32_t> retcode;
    std::optional<std::string> message;
    std::optional<std::string> token;
    std::optional<std::string> servers;
};

// Reads a reply as JSON events, without building the document: the keys of the top object are
// taken, everything nested is stepped over. Numbers arrive here with their written form, so an
// integer too wide for 64 bits still gives its low 32 bits.
class ReplyReader {
public:
    ReplyFields fields;

    bool null() { return value({}, {}); }
    bool boolean(bool) { return value({}, {}); }
    bool number_integer(Json::number_integer_t number) {
        return value(lowBits(static_cast<std::uint64_t>(number)), {});
    }
    bool number_unsigned(Json::number_unsigned_t number) { return value(lowBits(number), {}); }
    bool number_float(Json::number_float_t number, const Json::string_t& written) {
        return value(ofWideNumber(number, written), {});
    }
    bool string(Json::string_t& text) { return value({}, std::move(text)); }
    bool binary(Json::binary_t&) { return value({}, {}); }

    bool start_object(std::size_t) {
        if (depth_ == 1) {
            value({}, {});
        }
        ++depth_;
        return true;
    }
    bool key(Json::string_t& name) {
        if (depth_ == 1) {
            field_ = name == "retcode"   ? &ReplyReader::retcode
                     : name == "message" ? &ReplyReader::message
                     : name == "token"   ? &ReplyReader::token
                     : name == "servers" ? &ReplyReader::servers
                                         : nullptr;
        }
        return true;
    }
    bool end_object() {
        --depth_;
        return true;
    }
    // An array at the top is no object: reading stops there.
    bool start_array(std::size_t) {
        if (depth_ == 0) {
            return false;
        }
        if (depth_ == 1) {
            value({}, {});
        }
        ++depth_;
        return true;
    }
    bool end_array() {
        --depth_;
        return true;
    }
    // A number beyond the range of a double stops the JSON reader; where it stands is kept.
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& error) {
        if (error.id == NUMBER_OVERFLOW && position >= token.size()) {
            overflow = Token{position - token.size(), token};
        }
        return false;
    }

    static constexpr int NUMBER_OVERFLOW = 406;
    struct Token {
        std::size_t at;
        std::string text;
    };
    std::optional<Token> overflow;

private:
    using Setter = void (ReplyReader::*)(std::optional<std::int32_t>, std::optional<std::string>);

    // A value of the current key of the top object; a value at the top is no object.
    bool value(std::optional<std::int32_t> number, std::optional<std::string> text) {
        if (depth_ == 0) {
            return false;
        }
        if (depth_ == 1 && field_ != nullptr) {
            (this->*field_)(number, std::move(text));
        }
        return true;
    }
    void retcode(std::optional<std::int32_t> number, std::optional<std::string>) {
        fields.retcode = number;
    }
    void message(std::optional<std::int32_t>, std::optional<std::string> text) {
        fields.message = std::move(text);
    }
    void token(std::optional<std::int32_t>, std::optional<std::string> text) {
        fields.token = std::move(text);
    }
    void servers(std::optional<std::int32_t>, std::optional<std::string> text) {
        fields.servers = std::move(text);
    }

    std::size_t depth_ = 0;
    Setter field_ = nullptr;
};

// How many numbers beyond the range of a double a reply may hold; each costs a second reading.
constexpr int OVERFLOWS_TAKEN = 16;

// The fields of a reply that is one JSON object (white space around it, nothing else); nothing
// for no reply and for any other text.
std::optional<ReplyFields> readFields(const std::optional<std::string>& body) {
    if (!body) {
        return std::nullopt;
    }
    const std::string* text = &*body;
    std::string tamed;
    for (int overflows = 0; overflows <= OVERFLOWS_TAKEN; ++overflows) {
        ReplyReader reader;
        try {
            if (Json::sax_parse(*text, &reader)) {
                return std::move(reader.fields);
            }
        } catch (const std::exception&) {
            return std::nullopt;
        }
        const auto& number = reader.overflow;
        if (!number || text->compare(number->at, number->text.size(), number->text) != 0) {
            return std::nullopt;
        }
        // In its place a number that reads the same: an integer by its low 32 bits, a fraction
        // as one far beyond the 32-bit range with the sign it had.
        const std::int32_t read =
            ofWideNumber(number->text.starts_with('-') ? -HUGE_VAL : HUGE_VAL, number->text);
        tamed = *text;
        tamed.replace(number->at, number->text.size(), std::to_string(read));
        text = &tamed;
    }
    return std::nullopt;
}

}  // namespace

std::string gateway() {
    return std::string(GATEWAY_HOST) + ":" + std::to_string(GATEWAY_PORT);
}

std::string loginUrl(std::string_view gateway) {
    return "http://" + std::string(gateway) + "/login.do";
}

std::string registerUrl(std::string_view gateway) {
    return "http://" + std::string(gateway) + "/register.do";
}

// The characters at or below U+0020 are single bytes in UTF-8, and no byte of a longer
// sequence is one of them, so trimming bytes trims characters.
std::string trimmed(std::string_view text) {
    const auto kept = [](char c) { return static_cast<unsigned char>(c) > 0x20; };
    const auto first = std::find_if(text.begin(), text.end(), kept);
    const auto last = std::find_if(text.rbegin(), text.rend(), kept).base();
    return first < last ? std::string(first, last) : std::string();
}

std::optional<std::int64_t> readUin(std::string_view text) {
    return parseDecimal<std::int64_t>(text);
}

FormData& FormData::put(std::string_view key, std::string_view value) {
    const auto known = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& entry) { return entry.first == key; });
    if (known != entries_.end()) {
        known->second = value;
    } else {
        entries_.emplace_back(key, value);
    }
    return *this;
}

FormData& FormData::put(std::string_view key, std::int64_t value) {
    return put(key, std::to_string(value));
}

std::string ofFormData(const FormData& form) {
    std::string body;
    for (const auto& [key, value] : form.entries()) {
        if (!body.empty()) {
            body += '&';
        }
        appendEncoded(body, key);
        body += '=';
        appendEncoded(body, value);
    }
    return body;
}

MachineIdentifiers MachineIdentifiers::ofThisMachine() {
    // A braced list is evaluated in order.
    return {InfoUtils::getLocalMacAddress(), InfoUtils::getCPUSerialNumber(),
            InfoUtils::getDiskSerialNumber()};
}

std::string loginSignatureText(std::string_view account, std::string_view password) {
    std::string text(SIGNING_TEXT);
    text += trimmed(account);
    text += password;
    text += STARTER_VERSION;
    text += SIGNING_TEXT;
    return text;
}

FormData loginForm(std::string_view account, std::string_view password, std::string_view sign,
                   const MachineIdentifiers& machine) {
    FormData form;
    form.put("name", trimmed(account))
        .put("pass", password)
        .put("version", STARTER_VERSION)
        .put("client", CLIENT_VERSION)
        .put("sign", sign);
    return withMachine(std::move(form), machine);
}

FormData registrationForm(std::string_view account, std::string_view password, std::int64_t uin,
                          const MachineIdentifiers& machine) {
    FormData form;
    form.put("name", trimmed(account)).put("pass", password).put("uin", uin);
    return withMachine(std::move(form), machine);
}

// UTF-8 is decoded here on every system, so that its replacement characters come out the same.
std::string replyText(std::string_view contentType, std::string_view bytes) {
    const std::string_view charset = charsetOf(contentType);
    if (!charset.empty() && !sameLetters(charset, "utf-8") && !sameLetters(charset, "utf8")) {
        if (auto text = platform::decodeCharset(bytes, charset)) {
            return std::move(*text);
        }
    }
    return protocol::decodeUtf8(
        {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

LoginOutcome readLoginReply(const std::optional<std::string>& body) {
    auto fields = readFields(body);
    if (!fields) {
        return Failed{std::string(PARSE_FAILED)};
    }
    std::vector<std::string> lines;
    if (fields->servers) {
        for (const std::string_view line : splitAt(*fields->servers, '\n')) {
            lines.emplace_back(line);
        }
    }
    std::string token = fields->token.value_or("");
    if (fields->retcode.value_or(0) == 0 && !token.empty() && !lines.empty()) {
        return LoggedIn{std::move(token), std::move(lines)};
    }
    return Failed{fields->message.value_or("")};
}

RegistrationOutcome readRegistrationReply(const std::optional<std::string>& body) {
    auto fields = readFields(body);
    if (!fields) {
        return Failed{std::string(PARSE_FAILED)};
    }
    if (fields->retcode.value_or(0) == 0) {
        return Registered{};
    }
    return Failed{fields->message.value_or("")};
}

}  // namespace com::kelto::starter
