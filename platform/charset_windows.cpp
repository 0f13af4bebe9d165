#include <windows.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/Charset.h"
#include "platform/windows_text.h"

namespace com::kelto::platform {
namespace {

struct CodePage {
    std::string_view name;  // lower case
    UINT page;
};

// The registered names and common aliases of the character sets Windows has code pages for.
constexpr std::array CODE_PAGES{
    CodePage{"utf-8", CP_UTF8},      CodePage{"utf8", CP_UTF8},      CodePage{"gbk", 936},
    CodePage{"gb2312", 936},         CodePage{"cp936", 936},         CodePage{"ms936", 936},
    CodePage{"windows-936", 936},    CodePage{"x-gbk", 936},         CodePage{"gb18030", 54936},
    CodePage{"big5", 950},           CodePage{"cp950", 950},         CodePage{"shift_jis", 932},
    CodePage{"sjis", 932},           CodePage{"windows-31j", 932},   CodePage{"cp932", 932},
    CodePage{"euc-jp", 20932},       CodePage{"euc-kr", 949},        CodePage{"cp949", 949},
    CodePage{"ks_c_5601-1987", 949}, CodePage{"us-ascii", 20127},    CodePage{"ascii", 20127},
    CodePage{"iso-8859-1", 28591},   CodePage{"iso8859-1", 28591},   CodePage{"iso_8859-1", 28591},
    CodePage{"latin1", 28591},       CodePage{"l1", 28591},          CodePage{"cp819", 28591},
    CodePage{"iso-8859-2", 28592},   CodePage{"iso-8859-3", 28593},  CodePage{"iso-8859-4", 28594},
    CodePage{"iso-8859-5", 28595},   CodePage{"iso-8859-6", 28596},  CodePage{"iso-8859-7", 28597},
    CodePage{"iso-8859-8", 28598},   CodePage{"iso-8859-9", 28599},  CodePage{"iso-8859-13", 28603},
    CodePage{"iso-8859-15", 28605},  CodePage{"koi8-r", 20866},      CodePage{"koi8-u", 21866},
    CodePage{"windows-1250", 1250},  CodePage{"windows-1251", 1251}, CodePage{"windows-1252", 1252},
    CodePage{"windows-1253", 1253},  CodePage{"windows-1254", 1254}, CodePage{"windows-1255", 1255},
    CodePage{"windows-1256", 1256},  CodePage{"windows-1257", 1257}, CodePage{"windows-1258", 1258},
    CodePage{"cp1250", 1250},        CodePage{"cp1251", 1251},       CodePage{"cp1252", 1252},
    CodePage{"cp1253", 1253},        CodePage{"cp1254", 1254},       CodePage{"cp1255", 1255},
    CodePage{"cp1256", 1256},        CodePage{"cp1257", 1257},       CodePage{"cp1258", 1258},
};

std::optional<UINT> codePageOf(std::string_view charset) {
    std::string name(charset);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto found = std::find_if(CODE_PAGES.begin(), CODE_PAGES.end(),
                                    [&](const CodePage& known) { return known.name == name; });
    if (found == CODE_PAGES.end() || !::IsValidCodePage(found->page)) {
        return std::nullopt;
    }
    return found->page;
}

}  // namespace

// Without MB_ERR_INVALID_CHARS the system replaces what is not valid in the code page.
std::optional<std::string> decodeCharset(std::string_view bytes, std::string_view charset) {
    const auto page = codePageOf(charset);
    if (!page) {
        return std::nullopt;
    }
    if (bytes.empty()) {
        return std::string();
    }
    const int size = static_cast<int>(bytes.size());
    const int wide = ::MultiByteToWideChar(*page, 0, bytes.data(), size, nullptr, 0);
    if (wide == 0) {
        return std::nullopt;
    }
    std::wstring text(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(*page, 0, bytes.data(), size, text.data(), wide);
    return toUtf8(text);
}

}  // namespace com::kelto::platform
