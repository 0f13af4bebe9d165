#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/Charset.h"

namespace com::kelto::platform {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// Registered character set names are letters, digits and a few marks. The name comes from a
// peer, and iconv reads more into others ("//" options, module paths), so only such names
// reach it.
bool isCharsetName(std::string_view name) {
    return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_' || c == '.' || c == ':' || c == '+';
    });
}

struct Closer {
    void operator()(void* descriptor) const { ::iconv_close(static_cast<iconv_t>(descriptor)); }
};

}  // namespace

std::optional<std::string> decodeCharset(std::string_view bytes, std::string_view charset) {
    if (!isCharsetName(charset)) {
        return std::nullopt;
    }
    const iconv_t opened = ::iconv_open("UTF-8", std::string(charset).c_str());
    if (opened == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    const std::unique_ptr<void, Closer> descriptor(opened);
    std::string text;
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char chunk[4096];
    for (;;) {
        char* out = chunk;
        std::size_t outLeft = sizeof(chunk);
        const bool failed =
            ::iconv(opened, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1);
        const int error = failed ? errno : 0;
        text.append(chunk, out);
        if (error == E2BIG) {
            continue;
        }
        if (error == EILSEQ) {
            // One replacement per byte that starts no valid sequence.
            text += REPLACEMENT;
            ++in;
            --inLeft;
            continue;
        }
        if (error == EINVAL) {
            // A sequence cut off by the end of the input.
            text += REPLACEMENT;
        }
        break;
    }
    // What a set with shift states still holds back.
    char* out = chunk;
    std::size_t outLeft = sizeof(chunk);
    ::iconv(opened, nullptr, nullptr, &out, &outLeft);
    text.append(chunk, out);
    return text;
}

}  // namespace com::kelto::platform
