/*
 * Converts whole strings between 16-bit text and UTF-8, one unit at a time; a single bad unit or
 * sequence makes the result empty as a whole instead of partial.
 */
#include "content/storage/Utf8Text.h"

namespace kv {

std::optional<std::string> EncodeUtf8(std::u16string_view text) {
    std::size_t size = 0;
    for (char16_t unit : text) {
        if (IsSurrogateUnit(unit)) return std::nullopt;
        size += Utf8Length(unit);
    }
    // PutUtf8 checks no bounds, so the first pass has counted exactly the bytes written here.
    std::string bytes(size, '\0');
    char* out = bytes.data();
    for (char16_t unit : text) out = PutUtf8(unit, out);
    return bytes;
}

std::optional<std::u16string> DecodeUtf8(std::string_view bytes) {
    std::u16string text(bytes.size(), u'\0');  // never more units than bytes
    std::size_t units = 0;
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end) {
        const std::size_t len = GetUtf8(p, end, text[units]);
        if (len == 0) return std::nullopt;
        p += len;
        ++units;
    }
    text.resize(units);
    return text;
}

}  // namespace kv
