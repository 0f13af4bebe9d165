#include <windows.h>

#include <dpapi.h>

#include <limits>
#include <system_error>

#include "platform/DataProtection.h"

namespace com::kelto::platform {
namespace {

using Kind = DataProtectionError::Kind;

DataProtectionError failure(Kind kind, const char* what) {
    const auto code = static_cast<int>(::GetLastError());
    return {kind, std::string(what) + ": " + std::system_category().message(code)};
}

// The system's input: never a null pointer, which CryptProtectData refuses even for no bytes.
DATA_BLOB input(std::span<const std::uint8_t> bytes, Kind kind) {
    if (bytes.size() > std::numeric_limits<DWORD>::max()) {
        throw DataProtectionError(kind, "more data than the system protects at once");
    }
    static const BYTE none = 0;
    return {static_cast<DWORD>(bytes.size()),
            const_cast<BYTE*>(bytes.empty() ? &none : bytes.data())};
}

// The bytes the system returned, which hold a secret on one side or the other: wiped before
// they go back to the system.
std::vector<std::uint8_t> take(DATA_BLOB& output) {
    std::vector<std::uint8_t> bytes(output.pbData, output.pbData + output.cbData);
    ::SecureZeroMemory(output.pbData, output.cbData);
    ::LocalFree(output.pbData);
    return bytes;
}

}  // namespace

// The system's own protection needs no service to wait for: the deadline has nothing to bound.
std::vector<std::uint8_t> protectData(std::span<const std::uint8_t> data, ProtectionDeadline) {
    DATA_BLOB in = input(data, Kind::unavailable);
    DATA_BLOB out{};
    if (!::CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out)) {
        throw failure(Kind::unavailable, "cannot protect the data");
    }
    return take(out);
}

std::vector<std::uint8_t> unprotectData(std::span<const std::uint8_t> blob, ProtectionDeadline) {
    DATA_BLOB in = input(blob, Kind::unreadable);
    DATA_BLOB out{};
    if (!::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                              &out)) {
        throw failure(Kind::unreadable, "cannot unprotect the data");
    }
    return take(out);
}

}  // namespace com::kelto::platform
