// Checking a world folder: each kind of damage is found and named with its file, entry and
// chunk; a sound world passes; nothing in the folder changes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "content/storage/ChunkDataCodec.h"
#include "content/storage/RegionAddress.h"
#include "content/storage/RegionFileText.h"
#include "content/storage/Utf8Text.h"
#include "content/storage/WorldCheck.h"
#include "platform/Log.h"
#include "tests/support/TempFolder.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
// Side of a chunk in voxels. A chunk has 16 × 16 × 16 = 4096 of them, the number the runs of an
// entry must cover.
constexpr int S = 16;
const WorldCheckRules kRules{S, 71};  // ids 0 … 70, as the game's block table
const std::string kSeparator = "\xEF\xBF\xBF";

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The chunk is filled with block 1 except for voxel at. Marked(3, 2) therefore has three runs, of
// 3, 1 and 4092 voxels. The index is not checked, so at must lie in 0 to 4095.
std::vector<std::uint16_t> Marked(int at, std::uint16_t id) {
    std::vector<std::uint16_t> v(S * S * S, 1);
    v[static_cast<std::size_t>(at)] = id;
    return v;
}

std::string Entry(int at, std::uint16_t id) { return *EncodeUtf8(*CompressData(Marked(at, id), "test")); }

// Region file bytes: the given entries, the others empty, 1000 in all.
std::string Region(const std::map<int, std::string>& entries, int count = 1000) {
    std::string bytes;
    // An empty entry adds no bytes but keeps its separator, so two empty neighbours show as
    // adjacent separators. Another count than 1000 builds a file with too few or too many entries;
    // keys from count upwards are left out.
    for (int i = 0; i < count; ++i) {
        if (i > 0) bytes += kSeparator;
        if (auto it = entries.find(i); it != entries.end()) bytes += it->second;
    }
    return bytes;
}

// Every file below folder with its bytes and modification time.
std::map<std::string, std::pair<std::string, std::int64_t>> Snapshot(const std::string& folder) {
    std::map<std::string, std::pair<std::string, std::int64_t>> files;
    // The iterator does not descend, so the snapshot covers the direct members of the folder.
    // lstat describes a link itself rather than its target.
    for (const auto& e : fs::directory_iterator(folder)) {
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        const std::int64_t mtime = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
        // symlink_status does not follow links either, so a link is kept with empty bytes and
        // compared by name and modification time.
        files[e.path().filename().string()] = {fs::is_regular_file(e.symlink_status()) ? ReadBytes(e.path()) : "", mtime};
    }
    return files;
}

class WorldCheckTest : public ::testing::Test {
protected:
    WorldCheckTest() { fs::create_directories(world); }
    // A sound world: seed 5, region 0,0,0 with entries 0 and 13, region -1,0,2 with entry 59.
    void SoundWorld() {
        WriteBytes(world + "seed", "5");
        WriteBytes(world + "0,0,0,.region", Region({{0, Entry(3, 2)}, {13, Entry(4, 70)}}));
        WriteBytes(world + "-1,0,2,.region", Region({{59, Entry(5, 0)}}));
    }
    // Must be declared before world, whose initializer uses it: members are initialized in the
    // order of their declaration.
    test::TempFolder folder;
    const std::string world = folder / "Worlds/W/";
};

TEST_F(WorldCheckTest, ASoundWorldPassesAndIsCounted) {
    SoundWorld();
    LogCapture log;
    const WorldCheckResult r = CheckWorldFolder(world, kRules);
    EXPECT_TRUE(r.Sound());
    EXPECT_TRUE(r.damage.empty()) << FindingText(r.damage.front());
    EXPECT_EQ(r.regionFiles, 2);
    EXPECT_EQ(r.chunks, 3);
    EXPECT_EQ(r.seed, 5);
    EXPECT_TRUE(r.notes.empty());
    EXPECT_TRUE(log.Entries().empty()) << "a check writes nothing to the log";
}

TEST_F(WorldCheckTest, EachKindOfDamageIsNamedWithItsFileEntryAndChunk) {
    std::string cutFile = Region({{0, Entry(3, 2)}, {1, Entry(4, 3)}, {2, Entry(5, 4)}});
    // Entries 0 to 2 are filled, so the first pair of adjacent separators starts right after entry
    // 2. Cutting one byte before it removes the one-byte id of the last run, 4090 voxels of block
    // 1, and leaves a run length without an id.
    cutFile.resize(cutFile.find(kSeparator + kSeparator) - 1);  // entry 2 loses its last id
    // Chunk text holds each run as a length followed by an id: \x0800\x0001 is 2048 voxels of
    // block 1. An entry number is made of digits x + 10y + 100z, so 13 is chunk 3,1,0 in region
    // 0,0,0. For a negative x the digit does not count up from the lowest chunk: the 9 of entry 59
    // in region -1,0,2 stands for x = -10, not for -1.
    const struct {
        const char* name;
        std::string file;   // in the world folder, replaced or added
        std::string bytes;  // "" with link: a link to a private copy of the sound region
        bool link;
        std::string finding;  // the one line expected
    } cases[] = {
        {"runs too short", "0,0,0,.region", Region({{13, *EncodeUtf8(u"\x0800\x0001")}}), false,
         "0,0,0,.region: entry 13 (chunk 3,1,0): its runs cover 2048 voxels instead of 4096"},
        {"runs too long", "-1,0,2,.region", Region({{59, Entry(3, 2) + *EncodeUtf8(u"\x0001\x0002")}}), false,
         "-1,0,2,.region: entry 59 (chunk -10,5,20): its runs cover 4097 voxels instead of 4096"},
        {"an unknown block id", "0,0,0,.region", Region({{999, Entry(77, 300)}}), false,
         "0,0,0,.region: entry 999 (chunk 9,9,9): block id 300 at voxel 77 is not in the block table (ids 0 to 70); 1 voxel holds such ids"},
        {"a run of length 0", "0,0,0,.region", Region({{7, *EncodeUtf8(std::u16string(u"\x0000\x0002", 2)) + Entry(1, 1)}}), false,
         "0,0,0,.region: entry 7 (chunk 7,0,0): holds a run of length 0, which no save writes"},
        {"bytes that are not text", "0,0,0,.region", Region({{2, Entry(1, 1) + "\xFE"}}), false,
         "0,0,0,.region: entry 2 (chunk 2,0,0): bytes that are not chunk data text at byte "},
        {"a separator too many", "0,0,0,.region", Region({}, 1001), false,
         "0,0,0,.region: holds 1001 entries instead of 1000; no entry can be placed with certainty"},
        {"cut short", "0,0,0,.region", cutFile, false,
         "0,0,0,.region: holds 3 entries instead of 1000; it was cut short: the game keeps the 2 entries before entry 2"},
        {"larger than any region", "0,0,0,.region", std::string(MaxRegionFileBytes(S) + 1, 'x'), false,
         "0,0,0,.region: cannot be read: it holds 16387001 bytes, more than the 16387000 it may hold"},
        {"a link", "4,0,0,.region", "", true,
         "4,0,0,.region: cannot be read: it is a link, and links are not followed; the game leaves it as it is"},
        {"a seed that is no number", "seed", "five", false,
         "seed: does not hold a whole number other than 0; the game plays seed "},
        {"a seed that is a link", "seed", "", true, "seed: cannot be read: it is a link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh sound world, so the single finding it expects can come
        // from its own damage alone.
        fs::remove_all(world);
        fs::create_directories(world);
        SoundWorld();
        const std::string path = world + c.file;
        fs::remove(path);
        if (c.link) {
            // The target lies outside the world folder, so the snapshots do not cover it. Its
            // bytes are those of a sound region, which leaves the link itself as the one thing to
            // report for 4,0,0,.region.
            WriteBytes(folder / "private", ReadBytes(world + "0,0,0,.region"));
            ::chmod((folder / "private").c_str(), 0600);
            fs::create_symlink(folder / "private", path);
        } else {
            WriteBytes(path, c.bytes);
        }
        const auto before = Snapshot(world);

        const WorldCheckResult r = CheckWorldFolder(world, kRules);
        EXPECT_FALSE(r.Sound());
        ASSERT_EQ(r.damage.size(), 1u) << FindingText(r.damage.front()) << "\n" << FindingText(r.damage.back());
        // rfind with position 0 matches at the start or not at all. The expected findings are
        // therefore prefixes, and some stop just before a byte offset or a seed that the test does
        // not fix.
        EXPECT_EQ(FindingText(r.damage.front()).rfind(c.finding, 0), 0u) << FindingText(r.damage.front());
        EXPECT_EQ(Snapshot(world), before) << "the check changed the folder";
    }
}

TEST_F(WorldCheckTest, AWorldWithoutASeedIsSoundOnlyWhileItHasNoRegion) {
    // None of these three names is that of a region, so they give notes, and the missing seed is a
    // note as well.
    WriteBytes(world + ".0,0,0,.region.tmp-5f3a09c2d4e1b786", "half a write");
    WriteBytes(world + "0,0,0,.region.damaged-1", "an old copy");
    WriteBytes(world + "01,0,0,.region", "not a name the game gives");
    WorldCheckResult r = CheckWorldFolder(world, kRules);
    EXPECT_TRUE(r.Sound());
    EXPECT_FALSE(r.seed);
    EXPECT_EQ(r.regionFiles, 0);
    EXPECT_EQ(r.notes.size(), 4u);  // no seed yet, the temporary file, the copy, the stranger

    WriteBytes(world + "0,0,0,.region", Region({{0, Entry(3, 2)}}));
    r = CheckWorldFolder(world, kRules);
    ASSERT_EQ(r.damage.size(), 1u);
    EXPECT_EQ(FindingText(r.damage.front()).rfind("seed: missing", 0), 0u) << FindingText(r.damage.front());
}

TEST_F(WorldCheckTest, FindingsComeInFileAndEntryOrderAndProgressCountsEveryRegion) {
    WriteBytes(world + "seed", "5");
    for (int x = 0; x < 12; ++x) WriteBytes(world + RegionFileName(x, 0, 0), Region({{0, Entry(1, 1)}}));
    // Replaces region 3 with one that has three faults: 999 entries, and the ids 200 and 100 above
    // the table's last id 70. The wrong count does not keep its entries from being checked and
    // counted.
    WriteBytes(world + "3,0,0,.region", Region({{500, Entry(1, 200)}, {20, Entry(1, 100)}}, 999));
    std::vector<std::pair<int, int>> calls;
    const WorldCheckResult r = CheckWorldFolder(world, kRules, [&](int done, int total) { calls.emplace_back(done, total); });
    ASSERT_EQ(calls.size(), 12u);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(calls[static_cast<std::size_t>(i)], std::make_pair(i + 1, 12));
    ASSERT_EQ(r.damage.size(), 3u);
    EXPECT_EQ(r.damage[0].entry, std::nullopt);  // the count of entries first
    EXPECT_EQ(r.damage[1].entry, 20);
    EXPECT_EQ(r.damage[2].entry, 500);
    EXPECT_EQ(r.chunks, 11 + 2);
}

// A name has to be spelled exactly as the game writes it: a plus sign, a leading zero or a
// negative zero rules it out even where the number could be read. 214748364 and -214748365 are the
// regions of INT_MAX and INT_MIN, a chunk coordinate divided by ten and rounded down.
TEST(WorldCheckNames, OnlyTheGamesOwnRegionNamesAreRegions) {
    const struct {
        const char* name;
        std::optional<Index> region;
    } cases[] = {
        {"0,0,0,.region", Index(0, 0, 0)},
        {"-1,0,2,.region", Index(-1, 0, 2)},
        {"214748364,-214748365,7,.region", Index(214748364, -214748365, 7)},
        {"+1,0,0,.region", std::nullopt},
        {"01,0,0,.region", std::nullopt},
        {"-0,0,0,.region", std::nullopt},
        {"0,0,0,5,.region", std::nullopt},
        {"0,0,.region", std::nullopt},
        {"a,b,c,.region", std::nullopt},
        {"0,0,0,.region.damaged-1", std::nullopt},
        {",.region", std::nullopt},
        {"99999999999,0,0,.region", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(RegionOfFileName(c.name), c.region) << c.name;
}

TEST(WorldCheckNames, EveryEntryNamesTheChunkItStandsFor) {
    for (const Index& region : {Index(0, 0, 0), Index(-1, 0, 2), Index(1, 0, -1), Index(-3, -7, 12)}) {
        for (int dz = 0; dz < 10; ++dz)
            for (int dy = 0; dy < 10; ++dy)
                for (int dx = 0; dx < 10; ++dx) {
                    // Region -1 covers chunks -10 to -1 on an axis, so region times ten is the
                    // lowest chunk for negative regions too. How entries are ordered inside is
                    // left to RegionEntry; ChunkOfRegionEntry has to undo it.
                    const Index chunk(region.x * 10 + dx, region.y * 10 + dy, region.z * 10 + dz);
                    ASSERT_EQ(ChunkOfRegionEntry(region, RegionEntry(chunk.x, chunk.y, chunk.z)), chunk) << chunk.ToString();
                }
    }
    // The last region of the coordinates holds chunks up to INT_MAX only.
    const Index last(INT_MAX / 10, 0, 0);
    EXPECT_EQ(ChunkOfRegionEntry(last, RegionEntry(INT_MAX, 0, 0)), Index(INT_MAX, 0, 0));
    // INT_MAX - 7 is 2147483640, entry 0 of the last region. Entry 8 would be chunk 2147483648,
    // which an int cannot hold, so there is no chunk to name.
    EXPECT_EQ(ChunkOfRegionEntry(last, RegionEntry(INT_MAX - 7, 0, 0) + 8), std::nullopt);
    // Region times ten is -2147483650 here, below INT_MIN, so the conversion has to work without
    // passing through that value as an int.
    EXPECT_EQ(ChunkOfRegionEntry(Index(RegionCoordinate(INT_MIN), 0, 0), RegionEntry(INT_MIN, 0, 0)), Index(INT_MIN, 0, 0));
}

}  // namespace
}  // namespace kv
