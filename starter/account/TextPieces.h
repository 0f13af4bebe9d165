#pragma once

// How the account server's texts are cut up: reply lines and server lines alike.

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

namespace com::kelto::starter {

// The pieces of `text` between its `separator`s. Empty pieces at the end are dropped, the
// others kept; a text without the separator is one piece, also when it is empty.
inline std::vector<std::string_view> splitAt(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (std::size_t from = 0;;) {
        const std::size_t end = text.find(separator, from);
        pieces.push_back(text.substr(from, end - from));
        if (end == std::string_view::npos) {
            break;
        }
        from = end + 1;
    }
    if (pieces.size() > 1) {
        while (!pieces.empty() && pieces.back().empty()) {
            pieces.pop_back();
        }
    }
    return pieces;
}

// A signed decimal number: an optional "+" or "-", then ASCII digits only. Nothing for any
// other text and for a value outside the range of `Integer`.
template <typename Integer>
std::optional<Integer> parseDecimal(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        digits.remove_prefix(1);
    }
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // from_chars takes a "-" but no "+".
    const std::string_view number = text.front() == '+' ? digits : text;
    Integer value{};
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc{} || end != number.data() + number.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace com::kelto::starter
