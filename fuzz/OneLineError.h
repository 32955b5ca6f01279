#pragma once
// The command-line target's line check: an error may quote what was typed, line breaks and all,
// but is otherwise one line.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace kv::fuzz {

// True when every line break in error lies inside an occurrence of one of the typed arguments.
// Occurrences are marked in the error as it stands, not erased one after another: erasing one
// argument can cut through the quoted copy of another (an error that quotes "-\n--data" also holds
// the argument `--data" (see`, and erasing that first leaves the line break unexplained).
inline bool OneLineApartFromTyped(const std::string& error, const std::vector<std::string>& typed) {
    std::vector<bool> quoted(error.size(), false);
    for (const std::string& a : typed) {
        if (a.empty()) continue;
        for (std::size_t at = error.find(a); at != std::string::npos; at = error.find(a, at + 1))
            std::fill(quoted.begin() + static_cast<std::ptrdiff_t>(at),
                      quoted.begin() + static_cast<std::ptrdiff_t>(at + a.size()), true);
    }
    for (std::size_t i = 0; i < error.size(); ++i)
        if (error[i] == '\n' && !quoted[i]) return false;
    return true;
}

}  // namespace kv::fuzz
