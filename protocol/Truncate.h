#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace com::kelto::protocol {

// `value` cut toward zero to a 32-bit integer, saturating at the ends of the range; NaN gives 0.
inline std::int32_t truncateToInt32(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace com::kelto::protocol
