#pragma once

// Text conversions of the Windows sources: the program keeps UTF-8, the wide API wants UTF-16.

#include <windows.h>

#include <string>
#include <system_error>

namespace com::kelto::platform {

// Throws std::system_error for text that is not UTF-8.
inline std::wstring toWide(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int wide =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (wide == 0) {
        throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                                "not UTF-8: " + text);
    }
    std::wstring result(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, result.data(), wide);
    return result;
}

// Unpaired surrogates become U+FFFD.
inline std::string toUtf8(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int bytes =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, result.data(), bytes, nullptr, nullptr);
    return result;
}

inline std::system_error lastError(const std::string& what) {
    return {static_cast<int>(::GetLastError()), std::system_category(), what};
}

}  // namespace com::kelto::platform
