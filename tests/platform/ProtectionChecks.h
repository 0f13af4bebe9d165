#pragma once

// What the data protection tests of every system check a blob with.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/DataProtection.h"

namespace com::kelto::platform::test {

inline std::vector<std::uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Fails the test unless `blob` is refused as unreadable.
inline void expectUnreadable(const std::vector<std::uint8_t>& blob) {
    try {
        unprotectData(blob);
        ADD_FAILURE() << "a blob of " << blob.size() << " bytes opened";
    } catch (const DataProtectionError& error) {
        EXPECT_EQ(error.kind, DataProtectionError::Kind::unreadable) << error.what();
    }
}

}  // namespace com::kelto::platform::test
