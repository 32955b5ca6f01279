/*
 * Checks the region file format: 1000 chunk texts in UTF-8, joined by 999 separators, where an
 * entry's position alone tells which chunk it belongs to. EncodeRegionFile builds the bytes;
 * DecodeRegionFile returns just the entries, DecodeRegion adds whether the file was clean, and
 * ReadRegionText does the same work without logging. Most of the cases damage a file in one way
 * and check that surviving entries stay in place and that doubtful ones come back empty. The entry
 * builders give each position its own text, so that a shift by one is noticed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "content/storage/ChunkDataCodec.h"
#include "content/storage/RegionAddress.h"
#include "content/storage/RegionFileText.h"
#include "content/storage/Utf8Text.h"
#include "platform/Log.h"

namespace kv {
namespace {

using Entries = std::vector<std::u16string>;

// U+FFFF in UTF-8. It lies above 55295, the largest value a chunk text may hold, so a storable
// entry can't contain it.
const std::string kSeparator = "\xEF\xBF\xBF";
// Passed along for the log messages, where the tests look for it.
const std::string kName = "/w/0,0,0,.region";

std::string Separators(int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += kSeparator;
    return s;
}

// Entry i holds a short valid text of its own, so shifted or lost entries show.
std::u16string Tagged(int i) {
    // 500 and 71 share no factor, so the pair repeats only after 35500 entries. Entry 0 is (1, 0)
    // and entry 500 is (1, 3): same run length, different id.
    return {static_cast<char16_t>(i % 500 + 1), static_cast<char16_t>(i % 71)};
}

// The result is used unchecked, which holds because both characters stay at or below 500.
std::string TaggedBytes(int i) { return *EncodeUtf8(Tagged(i)); }

// A file holding the tagged entries 0 … count − 1.
std::string TaggedFile(int count) {
    std::string bytes;
    // The separator goes before each entry but the first, so count entries have count − 1
    // separators.
    for (int i = 0; i < count; ++i) bytes += (i > 0 ? kSeparator : "") + TaggedBytes(i);
    return bytes;
}

TEST(RegionFileText, NewFileIsExactly999Separators) {
    const std::string bytes = NewRegionFile();
    ASSERT_EQ(bytes.size(), 999u * 3u);
    for (std::size_t i = 0; i < bytes.size(); i += 3) ASSERT_EQ(bytes.substr(i, 3), kSeparator) << i;

    LogCapture log;
    // Encoding 1000 empty entries must give the same bytes as a new file, so a region without
    // chunks has one form.
    EXPECT_EQ(EncodeRegionFile(Entries(kRegionEntries), kName), bytes);
    EXPECT_EQ(DecodeRegionFile(bytes, kName), Entries(kRegionEntries));
    EXPECT_TRUE(log.Entries().empty());
}

// Entry n has n separators before it and 999 − n after it, whichever entries are empty: entry 1
// has 1 before and 998 after.
TEST(RegionFileText, EntriesLandBetweenTheSeparators) {
    const std::u16string emptyChunk = {0x1000, 0};
    const std::string emptyBytes("\xE1\x80\x80\x00", 4);
    const struct {
        int entry;
        std::string bytes;
    } cases[] = {
        {0, emptyBytes + Separators(999)},
        {1, kSeparator + emptyBytes + Separators(998)},
        {999, Separators(999) + emptyBytes},
    };
    for (const auto& c : cases) {
        LogCapture log;
        Entries entries(kRegionEntries);
        entries[static_cast<std::size_t>(c.entry)] = emptyChunk;
        EXPECT_EQ(EncodeRegionFile(entries, kName), c.bytes) << c.entry;
        EXPECT_EQ(DecodeRegionFile(c.bytes, kName), entries) << c.entry;
        EXPECT_TRUE(log.Entries().empty()) << c.entry;
    }
}

TEST(RegionFileText, RoundTripsARegionOfChunkTexts) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> run(1, 300), id(0, 200), skip(0, 9);
    Entries entries(kRegionEntries);
    for (auto& entry : entries) {
        // About one entry in ten stays empty, so gaps are mixed with texts of many lengths.
        if (skip(rng) == 0) continue;  // some chunks never saved
        std::vector<std::uint16_t> voxels(4096);
        for (std::size_t i = 0; i < voxels.size();) {
            const auto value = static_cast<std::uint16_t>(id(rng));
            for (int k = run(rng); k > 0 && i < voxels.size(); --k) voxels[i++] = value;
        }
        // Ids up to 200 and runs of at most 4096 voxels are storable, so the result has a value.
        entry = *CompressData(voxels, "0,0,0");
    }
    LogCapture log;
    const std::string bytes = EncodeRegionFile(entries, kName);
    EXPECT_TRUE(DecodeUtf8(bytes).has_value());
    EXPECT_EQ(DecodeRegionFile(bytes, kName), entries);
    EXPECT_TRUE(log.Entries().empty());
}

// A separator too many or too few shifts every later entry onto another chunk, and nothing
// tells where it is: such a file is damaged and none of its entries is placed.
TEST(RegionFileText, AlwaysReadsExactly1000EntriesAndNeverShiftsThem) {
    // Entry 2 holds a U+FFFF, as a hand-edited file may: 1001 entries, all from 3 on moved.
    std::string strayInside = TaggedBytes(0) + kSeparator + TaggedBytes(1) + kSeparator + TaggedBytes(2);
    // Entry 2 is now there twice with a separator between, and the loop below adds entries 3 to
    // 999: 1001 entries in all. Reading the first 1000 by position would put entry 3's text at
    // position 4.
    strayInside += kSeparator + TaggedBytes(2);
    for (int i = 3; i < 1000; ++i) strayInside += kSeparator + TaggedBytes(i);
    const struct {
        const char* name;
        std::string bytes;
        // A leading byte-order mark is skipped and doesn't count as damage, so that case is placed
        // as well.
        bool placed;  // all 1000 tagged entries read back; else all are empty
    } cases[] = {
        {"empty file", "", false},
        {"one entry", TaggedFile(1), false},
        {"two entries", TaggedFile(2), false},
        {"999 entries", TaggedFile(999), false},
        {"1000 entries", TaggedFile(1000), true},
        {"1001 entries", TaggedFile(1001), false},
        {"1500 entries", TaggedFile(1500), false},
        {"a separator inside entry 2", strayInside, false},
        {"byte-order mark", "\xEF\xBB\xBF" + TaggedFile(1000), true},
    };
    for (const auto& c : cases) {
        LogCapture log;
        // No chunk size is passed, so an entry can't be checked for being whole and a wrong entry
        // count leaves nothing to keep.
        const DecodedRegion decoded = DecodeRegion(c.bytes, kName);
        ASSERT_EQ(decoded.entries.size(), 1000u) << c.name;
        for (int i = 0; i < 1000; ++i) {
            const std::u16string expected = c.placed ? Tagged(i) : u"";
            ASSERT_EQ(decoded.entries[static_cast<std::size_t>(i)], expected) << c.name << " entry " << i;
        }
        EXPECT_EQ(decoded.clean, c.placed) << c.name;
        EXPECT_EQ(DecodeRegionFile(c.bytes, kName), decoded.entries) << c.name;
        EXPECT_EQ(log.Count(LogLevel::Warning), 0u) << c.name;
        // DecodeRegion and DecodeRegionFile each log one error for the same bytes, hence two.
        ASSERT_EQ(log.Count(LogLevel::Error), c.placed ? 0u : 2u) << c.name;  // both decodes
        if (!c.placed) {
            EXPECT_NE(log.Entries().front().text.find(kName), std::string::npos) << c.name;
            EXPECT_NE(log.Entries().front().text.find("instead of 1000"), std::string::npos) << c.name;
        }
    }
}

// Unlike a wrong separator count, bad bytes cost only the rest of their own entry: the text before
// them is kept, and reading goes on at the next separator.
TEST(RegionFileText, CutsAnEntryAtBytesThatAreNotStoredText) {
    const struct {
        const char* name;
        // Some faults are well-formed patterns with a value that can't be stored: ED A0 80 stands
        // for 0xD800, EE 80 80 for 0xE000, and F0 90 80 80 for U+10000, which needs more than 16
        // bits. C1 BF is a two-byte spelling of 0x7F.
        std::string fault;
    } cases[] = {
        {"lone continuation byte", "\x80"},
        {"encoded surrogate", "\xED\xA0\x80"},
        {"4-byte form", "\xF0\x90\x80\x80"},
        {"overlong form", "\xC1\xBF"},
        {"valid UTF-8 above the storable values", "\xEE\x80\x80"},
        {"3-byte form cut short", "\xE1\x80"},
        {"invalid byte", "\xFE"},
    };
    for (const auto& c : cases) {
        // Entry 2 holds its tagged text, then the fault, then more text that must not survive.
        std::string bytes = TaggedBytes(0) + kSeparator + TaggedBytes(1) + kSeparator + TaggedBytes(2) +
                            c.fault + "\x05\x01" + kSeparator + TaggedBytes(3) + Separators(996);
        LogCapture log;
        const Entries entries = DecodeRegionFile(bytes, kName);
        ASSERT_EQ(entries.size(), 1000u) << c.name;
        EXPECT_EQ(entries[1], Tagged(1)) << c.name;
        EXPECT_EQ(entries[2], Tagged(2)) << c.name;
        EXPECT_EQ(entries[3], Tagged(3)) << c.name;
        EXPECT_EQ(entries[4], u"") << c.name;
        ASSERT_EQ(log.Count(LogLevel::Error), 1u) << c.name;
        EXPECT_EQ(log.Count(LogLevel::Warning), 0u) << c.name;
        const std::string& message = log.Entries().front().text;
        EXPECT_NE(message.find(kName + ": entry 2 "), std::string::npos) << message;
        // The position counts from the start of the file. Tagged entries 0 to 2 take 2 bytes each
        // and the two separators 3 each, so the fault is at byte 6 + 6 = 12.
        EXPECT_NE(message.find("at byte " + std::to_string(3 * TaggedBytes(0).size() + 6)),
                  std::string::npos)
            << message;
    }
}

// All 999 separators are present, so the count is right and only the last entry suffers. It keeps
// its one complete character, half a pair, because no chunk size is given to measure it against.
TEST(RegionFileText, ATruncatedFileKeepsWhatItHolds) {
    // A file cut inside a character of its last entry, as an interrupted plain write leaves it.
    const std::string bytes = TaggedFile(999) + kSeparator + std::string("\x05\xE1\x80", 3);
    LogCapture log;
    const Entries entries = DecodeRegionFile(bytes, kName);
    ASSERT_EQ(entries.size(), 1000u);
    EXPECT_EQ(entries[998], Tagged(998));
    EXPECT_EQ(entries[999], std::u16string(1, 5));
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

// Entry i as the text of a whole 16³ chunk: two runs of its own lengths, so shifted entries show.
std::u16string WholeChunk(int i) {
    const auto first = static_cast<char16_t>(i % 500 + 1);
    // The two run lengths add up to 4096. The first id is at most 71 and the second is 2047, so
    // they differ and the text is what a save could produce.
    return {first, static_cast<char16_t>(i % 71 + 1), static_cast<char16_t>(4096 - first), 0x07FF};
}

// Entries 0 … count − 1 as whole chunks, every seventh empty (never saved), joined as in a file.
std::vector<std::string> WholeChunkEntries(int count) {
    std::vector<std::string> entries;
    // An empty string stands for a chunk never saved. Entries 5, 11, 12, 250 and 251, which the
    // damage cases below rely on, are not among the empty ones.
    for (int i = 0; i < count; ++i) entries.push_back(i % 7 == 3 ? "" : *EncodeUtf8(WholeChunk(i)));
    return entries;
}

std::string Joined(const std::vector<std::string>& entries) {
    std::string bytes;
    for (std::size_t i = 0; i < entries.size(); ++i) bytes += (i > 0 ? kSeparator : "") + entries[i];
    return bytes;
}

// A file cut short keeps every entry before its first one that is not a whole chunk: up to the
// cut, entries are where they belong. Lost and gained separators never move an entry.
TEST(RegionFileText, AFileCutShortKeepsTheWholeEntriesBeforeTheCut) {
    const std::vector<std::string> whole = WholeChunkEntries(1000);
    const std::string file = Joined(whole);
    // Offset of the first byte of entry 251: entries 0 to 250 with the 250 separators between
    // them, plus the separator that follows entry 250.
    const std::size_t entry251 = Joined({whole.begin(), whole.begin() + 251}).size() + kSeparator.size();
    std::vector<std::string> lostSeparator = whole;  // entries 11 and 12 run together: 8192 voxels
    // The merged text covers 8192 voxels, so it fails the check for a whole chunk. Later entries
    // are whole but now sit one place too early, so reading must stop at entry 11.
    lostSeparator[11] += lostSeparator[12];
    lostSeparator.erase(lostSeparator.begin() + 12);
    std::vector<std::string> badBytes(whole.begin(), whole.begin() + 600);
    badBytes[5] += "\xFE";
    const struct {
        const char* name;
        std::string bytes;
        // Voxels a whole entry must cover, or 0 when the chunk size isn't known; then no entry can
        // be confirmed and none is kept.
        std::size_t voxels;
        // The count in the file includes a partial last entry. A cut inside entry 251 gives 252 in
        // the file and 251 kept.
        std::size_t inFile, kept;
        // After a trailing separator, entry 251 exists but is empty. It looks like a chunk never
        // saved, so it counts as kept, although the uncut file had text there.
        bool lastKeptEmpty = false;  // the file ends right after a separator
    } cases[] = {
        // Entry 251 is the characters 252 (2 bytes), 39 (1), 3844 (3), 2047 (2).
        {"cut after a run length of entry 251", file.substr(0, entry251 + 2), 4096, 252, 251},
        {"cut between the two runs of entry 251", file.substr(0, entry251 + 3), 4096, 252, 251},
        {"cut inside a character of entry 251", file.substr(0, entry251 + 4), 4096, 252, 251},
        {"cut right after entry 250's separator", file.substr(0, entry251), 4096, 252, 252, true},
        {"cut at the end of entry 250", file.substr(0, entry251 - kSeparator.size()), 4096, 251, 251},
        {"a lost separator between entries 11 and 12", Joined(lostSeparator), 4096, 999, 11},
        {"bytes that are not text in entry 5 of 600", Joined(badBytes), 4096, 600, 5},
        {"cut, but the chunk size is not known", file.substr(0, entry251 + 3), 0, 252, 0},
        {"cut, entries of another chunk size", file.substr(0, entry251 + 3), 4913, 252, 0},
        {"1001 entries: a separator too many", file + kSeparator, 4096, 1001, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const DecodedRegion decoded = ReadRegionText(c.bytes, c.voxels);
        EXPECT_TRUE(log.Entries().empty()) << "the pure decoder logs nothing";
        EXPECT_FALSE(decoded.clean);
        EXPECT_EQ(decoded.entriesInFile, c.inFile);
        EXPECT_EQ(decoded.kept, c.kept);
        ASSERT_EQ(decoded.entries.size(), 1000u);
        for (std::size_t i = 0; i < 1000; ++i) {
            // Text is expected only below the kept count, and not for the entries empty by design
            // or the one emptied by the cut.
            const bool held = i < c.kept && i % 7 != 3 && !(c.lastKeptEmpty && i + 1 == c.kept);
            const std::u16string expected = held ? WholeChunk(static_cast<int>(i)) : u"";
            ASSERT_EQ(decoded.entries[i], expected) << "entry " << i;
        }

        // The logging decoder gives the same and says what it kept.
        const DecodedRegion logged = DecodeRegion(c.bytes, kName, c.voxels);
        EXPECT_EQ(logged.entries, decoded.entries);
        // Entries are counted from 0, so the number kept is also the number of the first entry
        // dropped, and both places in the message show the same value.
        const std::string kept = "The " + std::to_string(c.kept) + " entries before entry " + std::to_string(c.kept) + " are kept";
        bool found = false;
        for (const LogEntry& e : log.Entries()) found |= e.text.find(c.kept > 0 ? kept : "no entry can be placed") != std::string::npos;
        EXPECT_TRUE(found) << (log.Entries().empty() ? "" : log.Entries().back().text);
    }
}

// Encoding must give 1000 readable entries whatever it is handed. An entry that can't be stored is
// written empty with an error; a list of the wrong length is padded or cut to 1000 with a warning.
TEST(RegionFileText, NeverWritesACorruptFile) {
    const struct {
        const char* name;
        Entries entries;
        std::size_t errors, warnings;
    } cases[] = {
        {"surrogate value in entry 5", [] {
             Entries e(1000);
             e[4] = Tagged(4);
             e[5] = {1, 0xD800};
             e[6] = Tagged(6);
             return e;
         }(), 1, 0},
        {"separator inside entry 5", [] {
             Entries e(1000);
             e[4] = Tagged(4);
             // Written as it is, the 0xFFFF would read back as a separator and move entry 6 onward
             // by one place. The text in entries 4 and 6 would reveal that.
             e[5] = {1, 0xFFFF, 2, 3};
             e[6] = Tagged(6);
             return e;
         }(), 1, 0},
        {"too few entries", Entries{Tagged(0), Tagged(1)}, 0, 1},
        {"too many entries", Entries(1200, u"\x0001\x0002"), 0, 1},
    };
    for (const auto& c : cases) {
        LogCapture log;
        const std::string bytes = EncodeRegionFile(c.entries, kName);
        EXPECT_TRUE(DecodeUtf8(bytes).has_value()) << c.name;
        std::size_t separators = 0;
        // Steps over the 3 bytes of each separator found, so that each is counted once.
        for (std::size_t at = bytes.find(kSeparator); at != std::string::npos;
             at = bytes.find(kSeparator, at + 3))
            ++separators;
        EXPECT_EQ(separators, 999u) << c.name;
        EXPECT_EQ(log.Count(LogLevel::Error), c.errors) << c.name;
        EXPECT_EQ(log.Count(LogLevel::Warning), c.warnings) << c.name;

        const Entries back = DecodeRegionFile(bytes, kName);
        for (std::size_t i = 0; i < 1000; ++i) {
            // The expected content follows the encoder's rule: an entry comes back unchanged if it
            // was supplied and is storable, and otherwise empty. Entries past 1000 aren't looked
            // at.
            const bool storable = i < c.entries.size() && IsStorableChunkText(c.entries[i]);
            EXPECT_EQ(back[i], storable ? c.entries[i] : u"") << c.name << " entry " << i;
        }
    }
}

}  // namespace
}  // namespace kv
