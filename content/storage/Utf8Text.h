#pragma once
// 16-bit text as stored on disk: every 16-bit unit is written as the UTF-8 form of the code
// point with the same value (1 byte below 128, 2 below 2048, otherwise 3). Units are not paired
// into supplementary code points, so 4-byte forms never occur.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

inline constexpr bool IsSurrogateUnit(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

inline constexpr std::size_t Utf8Length(char16_t unit) {
    return unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
}

// Writes the UTF-8 form of unit at out and returns the end. The unit must not be a surrogate.
inline char* PutUtf8(char16_t unit, char* out) {
    if (unit < 0x80) {
        *out++ = static_cast<char>(unit);
    } else if (unit < 0x800) {
        *out++ = static_cast<char>(0xC0 | (unit >> 6));
        *out++ = static_cast<char>(0x80 | (unit & 0x3F));
    } else {
        *out++ = static_cast<char>(0xE0 | (unit >> 12));
        *out++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (unit & 0x3F));
    }
    return out;
}

// Reads one UTF-8 sequence at p (p < end) into unit and returns its length; 0 when the bytes
// there are not the shortest 1-3 byte form of a non-surrogate code point.
inline std::size_t GetUtf8(const char* p, const char* end, char16_t& unit) {
    const auto b0 = static_cast<unsigned char>(p[0]);
    if (b0 < 0x80) {
        unit = b0;
        return 1;
    }
    const std::size_t left = static_cast<std::size_t>(end - p);
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (left < 2) return 0;
        const auto b1 = static_cast<unsigned char>(p[1]);
        if ((b1 & 0xC0) != 0x80) return 0;
        unit = static_cast<char16_t>(((b0 & 0x1F) << 6) | (b1 & 0x3F));
        return 2;
    }
    if ((b0 & 0xF0) == 0xE0) {
        if (left < 3) return 0;
        const auto b1 = static_cast<unsigned char>(p[1]);
        const auto b2 = static_cast<unsigned char>(p[2]);
        if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return 0;
        const auto cp = static_cast<char16_t>(((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F));
        if (cp < 0x800 || IsSurrogateUnit(cp)) return 0;  // overlong form or a lone surrogate
        unit = cp;
        return 3;
    }
    return 0;  // continuation byte, overlong 2-byte lead, 4-byte lead or invalid byte
}

// The whole text as UTF-8; none when it holds a surrogate unit, which UTF-8 cannot carry alone.
std::optional<std::string> EncodeUtf8(std::u16string_view text);

// The 16-bit text of UTF-8 bytes; none when any sequence fails GetUtf8.
std::optional<std::u16string> DecodeUtf8(std::string_view bytes);

}  // namespace kv
