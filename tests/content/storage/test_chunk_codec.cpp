/*
 * Checks the conversion between a chunk's voxel array and its text form, where characters come in
 * pairs: a run length, then the id of that run. Small builders make voxel arrays, CompressData
 * turns them into text, and DecompressData writes into an array the caller has already sized and
 * filled. That fill value matters, since it shows which voxels the decoder left alone. Tables of
 * cases drive the tests, mostly with a fresh LogCapture per case so that messages are counted per
 * case. Run lengths and ids share one limit, 55295, the last value below the surrogates.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "content/storage/ChunkDataCodec.h"
#include "content/storage/Utf8Text.h"
#include "platform/Log.h"

namespace kv {
namespace {

using Voxels = std::vector<std::uint16_t>;

std::size_t Cube(std::size_t side) { return side * side * side; }
// x varies fastest, then y, then z, so runs follow rows along x. With side 16, (1, 2, 3) is 1 + 32
// + 768 = 801.
std::size_t Raw(int x, int y, int z, int s) { return static_cast<std::size_t>(x + y * s + z * s * s); }

// A terrain-like chunk: ground below a wavy height, a surface layer, air above.
Voxels Surface(int s) {
    Voxels v(Cube(s), 0);
    for (int z = 0; z < s; ++z)
        for (int x = 0; x < s; ++x) {
            // The remainder is 0 to 4, so the height stays within 2 of the middle: 6 to 10 for
            // side 16.
            const int h = s / 2 + (x * 7 + z * 3) % 5 - 2;
            // The bound y < s matters for tiny sides: with side 2 the height can reach 3. The
            // topmost ground voxel gets id 2, those below it id 1.
            for (int y = 0; y < h && y < s; ++y) v[Raw(x, y, z, s)] = y + 1 == h ? 2 : 1;
        }
    return v;
}

// Two draws in a row may give the same id, so a real run can be longer than 40. The last run is
// clipped at the end of the array.
Voxels RandomRuns(int s, std::uint16_t maxId, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> run(1, 40);
    std::uniform_int_distribution<int> id(0, maxId);
    Voxels v(Cube(s));
    for (std::size_t i = 0; i < v.size();) {
        const auto value = static_cast<std::uint16_t>(id(rng));
        for (int k = run(rng); k > 0 && i < v.size(); --k) v[i++] = value;
    }
    return v;
}

// Each voxel is drawn on its own, the hard case for run-length text: with many ids nearly every
// voxel is its own run, so 4096 voxels take close to 8192 characters.
Voxels Noise(int s, std::uint16_t maxId, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> id(0, maxId);
    Voxels v(Cube(s));
    for (auto& voxel : v) voxel = static_cast<std::uint16_t>(id(rng));
    return v;
}

std::u16string Compressed(const Voxels& v) {
    auto text = CompressData(v, "0,0,0");
    // A refused chunk is recorded as a failure, and the empty text returned in its place lets the
    // calling test go on without reading a missing value.
    EXPECT_TRUE(text.has_value());
    return text.value_or(u"");
}

// The index is part of the message, so this matches only calls that pass "4,-2,9" as the chunk.
const std::string kCorrupt =
    "Kavelt: Corrupt chunk data for chunk: 4,-2,9. "
    "Has the data been saved using a different chunk size?";

// --- Exact encodings ---------------------------------------------------------------------

struct ExactCase {
    const char* name;
    int side;
    Voxels voxels;
    std::u16string text;
};

TEST(ChunkCodec, EncodesStructuredChunksExactly) {
    Voxels first(4096, 0), last(4096, 0), layers(4096, 0);
    first[0] = 5;
    last[4095] = 5;
    for (int z = 0; z < 16; ++z)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) layers[Raw(x, y, z, 16)] = 1;
    std::u16string layerText;
    // One z slice holds 8 rows of 16 filled voxels and then 8 empty rows: 128 of id 1, 128 of id
    // 0. The id changes at each slice border too, so the 16 slices give 64 characters.
    for (int z = 0; z < 16; ++z) layerText += std::u16string{128, 1, 128, 0};

    const std::vector<ExactCase> cases = {
        {"empty", 16, Voxels(4096, 0), {0x1000, 0}},
        {"solid", 16, Voxels(4096, 1), {0x1000, 1}},
        {"first voxel set", 16, first, {1, 5, 4095, 0}},
        {"last voxel set", 16, last, {4095, 0, 1, 5}},
        {"lower half filled", 16, layers, layerText},
        {"side 2", 2, {3, 3, 3, 7, 7, 0, 0, 0}, {3, 3, 2, 7, 3, 0}},
        {"highest storable id", 2, Voxels(8, 55295), {8, 55295}},
    };
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_EQ(CompressData(c.voxels, "0,0,0"), c.text) << c.name;
        EXPECT_TRUE(log.Entries().empty()) << c.name;
    }
}

TEST(ChunkCodec, EmptyChunkTextIsStoredAsFourBytes) {
    const auto bytes = EncodeUtf8(Compressed(Voxels(4096, 0)));
    ASSERT_TRUE(bytes.has_value());
    // 0x1000 takes three bytes in UTF-8 and 0 takes one. The length 4 is needed because a string
    // built from the bare literal would end before the zero byte.
    EXPECT_EQ(*bytes, std::string("\xE1\x80\x80\x00", 4));
}

// --- Round trips --------------------------------------------------------------------------

struct RoundTripCase {
    const char* name;
    int side;
    Voxels voxels;
};

TEST(ChunkCodec, RoundTripsKeepEveryVoxelAndMaximalRuns) {
    const std::vector<RoundTripCase> cases = {
        {"surface 16", 16, Surface(16)},
        {"random runs 16", 16, RandomRuns(16, 70, 1)},
        {"random runs 32", 32, RandomRuns(32, 3, 2)},
        {"noise of two ids", 16, Noise(16, 1, 3)},
        {"noise of all storable ids", 16, Noise(16, 55295, 4)},
        {"single voxel", 1, {42}},
        {"surface 38", 38, Surface(38)},
    };
    for (const auto& c : cases) {
        LogCapture log;
        const std::u16string text = Compressed(c.voxels);
        // An assertion that stops the test, because the loop below reads text[k + 1] for each k.
        ASSERT_EQ(text.size() % 2, 0u) << c.name;
        std::size_t total = 0;
        for (std::size_t k = 0; k < text.size(); k += 2) {
            EXPECT_GT(text[k], 0) << c.name << " pair " << k / 2;
            if (k > 0) {
                // Compares the ids of neighbouring pairs; equal ids would mean one run was stored
                // as two. This holds only while no run passes 55295, and the largest chunk here
                // has 38³ = 54872 voxels.
                EXPECT_NE(text[k + 1], text[k - 1]) << c.name << " pair " << k / 2;
            }
            total += text[k];
        }
        EXPECT_EQ(total, c.voxels.size()) << c.name;
        EXPECT_TRUE(IsStorableChunkText(text)) << c.name;

        // Filled with an id that CompressData refuses, so a voxel the decoder skips can't pass for
        // a correct one.
        Voxels decoded(c.voxels.size(), 65535);
        const DecompressResult r = DecompressData(text, decoded, "0,0,0");
        EXPECT_FALSE(r.corrupt) << c.name;
        EXPECT_EQ(decoded, c.voxels) << c.name;
        EXPECT_TRUE(log.Entries().empty()) << c.name;
    }
}

// --- Empty flag ---------------------------------------------------------------------------

TEST(ChunkCodec, EmptyIsReportedOnlyForOneRunOfIdZero) {
    // The flag follows the form of the text, not the voxels: a single pair with id 0 sets it
    // whatever its run length, while two runs of air do not.
    const struct {
        std::u16string text;
        bool empty;
    } cases[] = {
        {{0x1000, 0}, true},
        {{0x1000, 1}, false},
        {{0x0800, 0, 0x0800, 0}, false},  // still all air, but not the two-character form
        {{8, 0}, true},                   // too short for the chunk: corrupt, yet one run of 0
    };
    for (const auto& c : cases) {
        LogCapture log;
        Voxels v(4096, 3);
        EXPECT_EQ(DecompressData(c.text, v, "4,-2,9").empty, c.empty) << c.text.size();
    }
}

// --- Corrupt data -------------------------------------------------------------------------

struct CorruptCase {
    const char* name;
    std::u16string text;
    // The decoded array as runs of (count, id); id 9 is the value the array held before.
    std::vector<std::pair<std::size_t, std::uint16_t>> expected;
    bool corrupt;
};

// Decoding fills the array from the front and keeps what it could read. Text that ends early
// leaves the rest at 9, a run past the end is clipped, and both count as corrupt. Once the array
// is exactly full, further pairs are ignored without an error, as with 4000 + 96 followed by a run
// of 300.
TEST(ChunkCodec, DecodesCorruptDataAsTheFormatDefines) {
    const std::vector<CorruptCase> cases = {
        {"exact", {4096, 1}, {{4096, 1}}, false},
        {"larger side, run past the end", {5000, 1}, {{4096, 1}}, true},
        {"larger side, run past the end later", {4000, 1, 200, 2}, {{4000, 1}, {96, 2}}, true},
        {"larger side, run ends at the end", {4000, 1, 96, 2, 300, 3}, {{4000, 1}, {96, 2}}, false},
        {"smaller side, ends early", {512, 2}, {{512, 2}, {3584, 9}}, true},
        {"ends after a run length", {10, 2, 5}, {{10, 2}, {4086, 9}}, true},
        {"no text", {}, {{4096, 9}}, true},
        {"zero-length run", {0, 7, 4096, 1}, {{4096, 1}}, true},
        {"zero-length run at the end", {4096, 1, 0, 2}, {{4096, 1}}, false},  // past the end: ignored
    };
    for (const auto& c : cases) {
        LogCapture log;
        Voxels v(4096, 9);
        const DecompressResult r = DecompressData(c.text, v, "4,-2,9");
        Voxels expected;
        for (auto [count, id] : c.expected) expected.insert(expected.end(), count, id);
        EXPECT_EQ(r.corrupt, c.corrupt) << c.name;
        EXPECT_EQ(v, expected) << c.name;
        EXPECT_EQ(log.Count(LogLevel::Error), c.corrupt ? 1u : 0u) << c.name;
        // The std::string makes this compare characters; two plain char pointers would be compared
        // by address.
        const bool zeroRun = c.name == std::string("zero-length run");
        // A run of length 0 is reported with a message of its own, so the general one must be
        // absent there.
        EXPECT_EQ(log.Contains(LogLevel::Error, kCorrupt), c.corrupt && !zeroRun) << c.name;
        if (zeroRun) {
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_NE(log.Entries()[0].text.find("run of length 0"), std::string::npos) << log.Entries()[0].text;
            EXPECT_NE(log.Entries()[0].text.find("4,-2,9"), std::string::npos) << log.Entries()[0].text;
        }
    }
}

// --- What the format cannot hold ----------------------------------------------------------

TEST(ChunkCodec, RefusesChunksWithIdsTheFormatCannotStore) {
    // The refused range starts at the first surrogate, 55296, but does not end with the last one,
    // 57343: the ids above it up to 65535 are refused as well.
    const std::uint16_t ids[] = {55296, 57343, 57344, 65534, 65535};
    for (std::uint16_t id : ids) {
        LogCapture log;
        Voxels v = Surface(16);
        // One bad voxel is enough to refuse the whole chunk. Index 1234 is (2, 13, 4), in the air
        // above the ground.
        v[1234] = id;
        EXPECT_FALSE(CompressData(v, "3,-1,7").has_value()) << id;
        ASSERT_EQ(log.Count(LogLevel::Error), 1u) << id;
        const std::string& message = log.Entries().front().text;
        EXPECT_NE(message.find("Kavelt: Chunk 3,-1,7 "), std::string::npos) << message;
        EXPECT_NE(message.find(std::to_string(id)), std::string::npos) << message;
    }
}

// A run above 55295 is cut into full pieces of 55295 and a remainder, all with the same id. Side
// 39 gives 55295 + 4024; side 64 gives four full pieces and 40964.
TEST(ChunkCodec, SplitsRunsTooLongForOneStoredPair) {
    const struct {
        int side;
        std::u16string text;  // of an all-empty chunk
    } cases[] = {
        {38, {54872, 0}},                    // the largest chunk whose runs all fit
        {39, {55295, 0, 59319 - 55295, 0}},  // a run length in the surrogate range
        {41, {55295, 0, 68921 - 55295, 0}},  // more voxels than a 16-bit run length holds
        {64, {55295, 0, 55295, 0, 55295, 0, 55295, 0, 262144 - 4 * 55295, 0}},
    };
    for (const auto& c : cases) {
        LogCapture log;
        Voxels v(Cube(c.side), 0);
        const std::u16string text = Compressed(v);
        EXPECT_EQ(text, c.text) << c.side;
        EXPECT_TRUE(EncodeUtf8(text).has_value()) << c.side;

        // Breaks the single run, so the split also has to work after another pair. For side 38 the
        // text becomes 1, 5, 54871, 0.
        v[0] = 5;
        const std::u16string mixed = Compressed(v);
        EXPECT_TRUE(IsStorableChunkText(mixed)) << c.side;
        Voxels decoded(v.size(), 9);
        EXPECT_FALSE(DecompressData(mixed, decoded, "0,0,0").corrupt) << c.side;
        EXPECT_EQ(decoded, v) << c.side;
        EXPECT_TRUE(log.Entries().empty()) << c.side;
    }
}

// What a text holds is measured without decoding: whole exactly when it is what a save writes.
TEST(ChunkCodec, CheckingATextMeasuresItsRunsAndIds) {
    const std::u16string surface = Compressed(Surface(16));
    const struct {
        const char* name;
        // Texts containing a 0 character are built with an explicit length, since a bare literal
        // would end at that character.
        std::u16string text;
        std::size_t covered;
        // Whole needs all three: the run lengths add up to the chunk's voxels, no id is missing
        // and no run is 0 long. Two cases cover exactly 4096 and still fail on one of the flags.
        bool odd, zeroRun, whole;
        std::size_t unknown;  // voxels with an id of 71 or above
        std::uint16_t firstUnknownId;
        std::size_t firstUnknownVoxel;
    } cases[] = {
        {"a saved chunk", surface, 4096, false, false, true, 0, 0, 0},
        {"one run of air", std::u16string(u"\x1000\x0000", 2), 4096, false, false, true, 0, 0, 0},
        {"runs too short", u"\x0800\x0001", 2048, false, false, false, 0, 0, 0},
        {"runs too long", u"\x1000\x0001\x0001\x0002", 4097, false, false, false, 0, 0, 0},
        {"a run length without its id", std::u16string(u"\x1000\x0001\x0005", 3), 4096, true, false, false, 0, 0, 0},
        {"a run of length 0", std::u16string(u"\x0000\x0003\x1000\x0001", 4), 4096, false, true, false, 0, 0, 0},
        {"unknown ids", u"\x0010\x0001\x0020\x012C\x0FC0\x0050\x0010\x0002", 4096, false, false, true, 32 + 4032, 300, 16},
    };
    // In the last case the runs are 16, 32, 4032 and 16 long with ids 1, 300, 80 and 2. With a
    // limit of 71 the middle two are unknown, 4064 voxels starting at voxel 16, yet the text is
    // still whole.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChunkTextCheck check = CheckChunkText(c.text, 71);
        EXPECT_EQ(check.covered, c.covered);
        EXPECT_EQ(check.oddLength, c.odd);
        EXPECT_EQ(check.zeroRun, c.zeroRun);
        EXPECT_EQ(check.Whole(4096), c.whole);
        EXPECT_EQ(check.unknownVoxels, c.unknown);
        if (c.unknown > 0) {
            EXPECT_EQ(check.firstUnknownId, c.firstUnknownId);
            EXPECT_EQ(check.firstUnknownVoxel, c.firstUnknownVoxel);
        }
        EXPECT_EQ(CheckChunkText(c.text).unknownVoxels, 0u) << "every id is known without a limit";
    }
}

// The limit applies to both characters of a pair: 55296 fails as an id, 0xFFFF as a run length.
// Empty text passes, which lets a region hold entries for chunks never saved.
TEST(ChunkCodec, StorableTextStopsBelowTheSurrogates) {
    EXPECT_TRUE(IsStorableChunkText(u""));
    EXPECT_TRUE(IsStorableChunkText(std::u16string{1, 55295}));
    EXPECT_FALSE(IsStorableChunkText(std::u16string{1, 55296}));
    EXPECT_FALSE(IsStorableChunkText(std::u16string{0xFFFF, 0}));
}

}  // namespace
}  // namespace kv
