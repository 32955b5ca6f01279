/*
 * Both public functions walk the text from the front, asking one shared decoder how long the
 * sequence at the current byte is. They differ when it answers 0: validation stops with false,
 * while printing escapes that byte and carries on.
 */
#include "platform/Utf8.h"

#include <cstdint>

namespace kv {
namespace {

// The length of the well-formed UTF-8 sequence at text[at], 0 when there is none; code gets its
// code point.
std::size_t SequenceAt(std::string_view text, std::size_t at, std::uint32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b0 = byte(at);
    if (b0 < 0x80) {
        code = b0;
        return 1;
    }
    std::size_t length = 0;
    std::uint32_t lowest = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) length = 2, code = b0 & 0x1Fu, lowest = 0x80;
    else if (b0 >= 0xE0 && b0 <= 0xEF) length = 3, code = b0 & 0x0Fu, lowest = 0x800;
    else if (b0 >= 0xF0 && b0 <= 0xF4) length = 4, code = b0 & 0x07u, lowest = 0x10000;
    else return 0;  // a continuation byte, an overlong lead (C0, C1) or a lead beyond U+10FFFF
    // Callers keep at below text.size(), so the subtraction cannot wrap; a sequence cut off by the
    // end is refused before reading past it.
    if (text.size() - at < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char b = byte(at + i);
        if ((b & 0xC0) != 0x80) return 0;
        code = (code << 6) | (b & 0x3Fu);
    }
    // The lead byte alone cannot settle these: E0 80 80 decodes to 0, below 0x800, and F4 90 80 80
    // to 0x110000.
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
    std::uint32_t code = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = SequenceAt(text, at, code);
        if (n == 0) return false;
        at += n;
    }
    return true;
}

std::string Printable(std::string_view text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    auto escape = [&](unsigned char b) {
        out += "\\x";
        out += digits[b >> 4];
        out += digits[b & 0xF];
    };
    std::uint32_t code = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = SequenceAt(text, at, code);
        if (n == 0) {
            // Advancing a single byte keeps a good character that follows a broken sequence: E2 82
            // 41 becomes \xe2\x82A.
            escape(static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        // A C1 control has two bytes, both escaped: U+0085 gives \xc2\x85.
        const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
        for (std::size_t i = 0; i < n; ++i) {
            if (control) escape(static_cast<unsigned char>(text[at + i]));
            else out += text[at + i];
        }
        at += n;
    }
    return out;
}

}  // namespace kv
