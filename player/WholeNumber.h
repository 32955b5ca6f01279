/*
 * Trims the blanks, lets from_chars read the rest and refuses leftovers, so "12x", a blank text
 * and a number too large for int all give nullopt.
 */
#pragma once
// Reads UI texts and object names that hold a decimal whole number ("12", " -3 ", "+7").
#include <charconv>
#include <optional>
#include <string_view>

namespace kv {

inline std::optional<int> ParseWholeNumber(std::string_view text) {
    const auto b = text.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return std::nullopt;
    const auto e = text.find_last_not_of(" \t\r\n");
    std::string_view digits = text.substr(b, e - b + 1);
    // from_chars takes no leading plus, so "+7" becomes "7"; "+-7" keeps its plus and fails.
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-') digits.remove_prefix(1);
    int value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

}  // namespace kv
