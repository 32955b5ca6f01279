/*
 * Pins a conversion between UTF-16 units and UTF-8 bytes in which each 16-bit unit stands alone as
 * a code point. Exact bytes are checked at the edges of the 1-, 2- and 3-byte forms, then all
 * units outside the surrogate range go through both directions. Surrogates must give no result on
 * encoding, and malformed bytes or longer forms none on decoding.
 */
#include <gtest/gtest.h>

#include <string>

#include "content/storage/Utf8Text.h"

namespace kv {
namespace {

TEST(Utf8Text, EachUnitIsItsOwnCodePoint) {
    const struct {
        char16_t unit;
        std::string bytes;
    } cases[] = {
        {0x0000, std::string("\x00", 1)},
        {0x007F, "\x7F"},
        {0x0080, "\xC2\x80"},
        {0x07FF, "\xDF\xBF"},
        {0x0800, "\xE0\xA0\x80"},
        {0x1000, "\xE1\x80\x80"},  // the run of a whole 16³ chunk
        {0xD7FF, "\xED\x9F\xBF"},
        {0xE000, "\xEE\x80\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},  // the region entry separator
    };
    for (const auto& c : cases) {
        const std::u16string text(1, c.unit);
        EXPECT_EQ(EncodeUtf8(text), c.bytes) << std::hex << int(c.unit);
        EXPECT_EQ(Utf8Length(c.unit), c.bytes.size()) << std::hex << int(c.unit);
        EXPECT_EQ(DecodeUtf8(c.bytes), text) << std::hex << int(c.unit);
    }
}

TEST(Utf8Text, EveryNonSurrogateUnitRoundTrips) {
    std::u16string all;
    // The counter is wider than char16_t, which would wrap from 0xFFFF to 0 and never end the
    // loop.
    for (unsigned u = 0; u <= 0xFFFF; ++u)
        if (!IsSurrogateUnit(static_cast<char16_t>(u))) all.push_back(static_cast<char16_t>(u));
    const auto bytes = EncodeUtf8(all);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(DecodeUtf8(*bytes), all);
}

TEST(Utf8Text, SurrogatesAreNotEncoded) {
    for (char16_t unit : {char16_t{0xD800}, char16_t{0xDBFF}, char16_t{0xDC00}, char16_t{0xDFFF}}) {
        // Sound letters surround the surrogate: one bad unit fails the whole text and is neither
        // skipped nor replaced.
        EXPECT_FALSE(EncodeUtf8(std::u16string{u'a', unit, u'b'}).has_value()) << std::hex << int(unit);
    }
}

TEST(Utf8Text, RejectsBytesThatAreNotOneUnitPerCodePoint) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"lone continuation byte", "a\x80"},
        {"overlong 2-byte form", "\xC0\x80"},
        {"overlong 3-byte form", "\xE0\x80\x80"},
        {"encoded surrogate", "\xED\xA0\x80"},
        {"4-byte form", "\xF0\x90\x80\x80"},
        {"3-byte form cut short", "\xE1\x80"},
        {"2-byte form cut short", "\xC2"},
        {"bad continuation", "\xC2\x41"},
        {"invalid byte", "\xFF"},
    };
    for (const auto& c : cases) EXPECT_FALSE(DecodeUtf8(c.bytes).has_value()) << c.name;
}

}  // namespace
}  // namespace kv
