#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace com::kelto::platform {

// `bytes` decoded from the character set named `charset` (a registered name or alias such as
// "GBK", "ISO-8859-1" or "windows-1252", in any case) into UTF-8. Nothing when the system knows
// no character set of that name (Linux: glibc's iconv; Windows: the code pages of
// MultiByteToWideChar). What is not valid in the set never fails: Linux puts U+FFFD for each
// byte that starts no valid sequence, Windows what its code page puts (often "?").
std::optional<std::string> decodeCharset(std::string_view bytes, std::string_view charset);

}  // namespace com::kelto::platform
