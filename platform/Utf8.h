#pragma once
// Text that reaches a terminal, a log, a report or a folder name from outside (typed names, folder
// names on disk, command-line values): whether it is well-formed UTF-8, and a printable form of it.
#include <string>
#include <string_view>

namespace kv {

// True when text is well-formed UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

// text with every byte that a terminal or a reader would not show as a character written as
// \xNN: control characters (C0, DEL, and the C1 range U+0080 to U+009F) and bytes that are not
// part of well-formed UTF-8. Everything else, backslashes too, is kept as it is, so the result
// is for people to read, not to be decoded again.
std::string Printable(std::string_view text);

}  // namespace kv
