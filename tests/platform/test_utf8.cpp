// Well-formed UTF-8 and the printable form of any bytes, as names and typed values are checked
// and echoed.
#include <gtest/gtest.h>

#include <string>

#include "platform/Utf8.h"

namespace kv {
namespace {

TEST(Utf8, OnlyWellFormedTextIsValid) {
    struct Case {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"castle", true},
        {"\xc3\xbc \xc3\xa7, d\xc3\xbcnya", true},  // ü ç, dünya
        {"\xe2\x82\xac", true},                       // €
        {"\xf0\x9f\x8c\xb2", true},                   // a tree, 4 bytes
        {"\xf4\x8f\xbf\xbf", true},                   // U+10FFFF, the last code point
        {"\xff\xfe", false},
        {"\x80", false},                              // a continuation byte alone
        {"\xc3", false},                              // cut short
        {"a\xe2\x82", false},
        {"\xc0\xaf", false},                          // an overlong '/'
        {"\xe0\x80\xaf", false},
        {"\xed\xa0\x80", false},                      // a surrogate
        {"\xf4\x90\x80\x80", false},                  // above U+10FFFF
        {"\xc3\x28", false},                          // a lead byte without its continuation
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << Printable(c.text);
}

TEST(Utf8, PrintableEscapesControlsAndBytesThatAreNotText) {
    struct Case {
        std::string text, printable;
    };
    const Case cases[] = {
        {"castle", "castle"},
        {"d\xc3\xbcnya \xe2\x82\xac", "d\xc3\xbcnya \xe2\x82\xac"},
        {"back\\slash \"q\"", "back\\slash \"q\""},
        {"\xff\xfe", "\\xff\\xfe"},
        {"a\tb\nc", "a\\x09b\\x0ac"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"del\x7f", "del\\x7f"},
        {"csi\xc2\x9b" "2J", "csi\\xc2\\x9b2J"},  // the C1 control U+009B
        {"nbsp\xc2\xa0", "nbsp\xc2\xa0"},         // U+00A0 is text
        {"cut\xe2\x82", "cut\\xe2\\x82"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Printable(c.text), c.printable);
        EXPECT_TRUE(IsValidUtf8(Printable(c.text))) << c.printable;
    }
}

}  // namespace
}  // namespace kv
