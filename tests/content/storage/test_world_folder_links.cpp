// Links and other files that are not regular files in a world folder: never read through, never
// written through or replaced, logged, and the save says it did not save them. Copies of damaged
// regions are exactly as private as the originals.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "content/storage/ChunkDataCodec.h"
#include "content/storage/ChunkDataFiles.h"
#include "content/storage/RegionFileText.h"
#include "content/storage/Utf8Text.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VoxelWorldFixture.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
// Each test plants files, links or a pipe in a temporary world folder, makes chunk 0,0,0, saves,
// and then compares what is on disk and in the log with what was planted. Making the chunk is what
// triggers the reads, so anything meant to be met by a read has to be in place before MakeChunk.
// The edits made through SetVoxelSimple give the save something to write. Bytes, link targets,
// modes and the whole folder listing are checked, so a write through a link, a swapped entry or a
// stray extra file each shows up.
constexpr int S = 16;
// Joins entries by hand where a test needs a region with fewer entries than EncodeRegionFile is
// given in RegionWithChunkZero.
const std::string kSeparator = "\xEF\xBF\xBF";

// Follows links, so it can show what a link's target holds. A missing file reads as an empty
// string, which cannot pass for the non-empty contents the tests expect.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Sorted because directory iteration has no fixed order. Links are listed under their own names,
// and a folder that cannot be opened gives an empty list.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Counts entries of exactly this level, so a test can demand that a message was logged once and
// not repeated.
std::size_t LinesContaining(const LogCapture& log, const std::string& part, LogLevel level = LogLevel::Error) {
    return static_cast<std::size_t>(std::count_if(log.Entries().begin(), log.Entries().end(), [&](const LogEntry& e) {
        return e.level == level && e.text.find(part) != std::string::npos;
    }));
}

// Uses lstat, so a link would report its own mode and not its target's. The mask drops the file
// type bits; 0xFFFF lies above 07777, so a failed call never equals a real mode.
unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode) & 07777 : 0xFFFF;
}

// An otherwise empty chunk of 4096 voxels; `at` is a flat index and must be below 4096.
std::vector<std::uint16_t> Marked(int at, std::uint16_t id) {
    std::vector<std::uint16_t> v(S * S * S, 0);
    v[static_cast<std::size_t>(at)] = id;
    return v;
}

// A region file whose entry 0 holds chunk 0,0,0 with voxel 10 set to 5.
std::string RegionWithChunkZero() {
    std::vector<std::u16string> entries(1000);
    entries[0] = *CompressData(Marked(10, 5), "0,0,0");
    return EncodeRegionFile(entries, "test");
}

class WorldFolderLinkTest : public voxeltest::VoxelWorldFixture {
protected:
    // The world folder exists once the constructor is done but the engine is not started, which
    // lets a test plant its files before calling Start.
    WorldFolderLinkTest() {
        Files::SetDataFolder(folder.Path() + "/data");
        Engine::SetWorldName("links");
        chunkTemplate->AddComponent<ChunkDataFiles>();
        generator->bottomBlock = 7;  // a generated chunk shows this layer
        EXPECT_TRUE(Files::CreateFolders(Engine::WorldPath));
    }

    void Start() {
        StartWorld([](Engine& e) {
            e.lChunkSideLength = S;
            e.lSaveVoxelData = true;
            e.lMaxChunkSaves = 5;
        });
    }
    static std::string Path(const std::string& name) { return Engine::WorldPath + name; }
    static std::vector<std::uint16_t> Generated() {
        std::vector<std::uint16_t> v(S * S * S, 0);
        // The index has no term in S alone, so only the lowest layer is filled: x 2, z 1 gives 2 +
        // 256 = 258.
        for (int z = 0; z < S; ++z)
            for (int x = 0; x < S; ++x) v[static_cast<std::size_t>(x + z * S * S)] = 7;
        return v;
    }

    test::TempFolder folder;
    LogCapture log;
};

// ---- what stands where a region file belongs --------------------------------------------------

enum class Stranger { LinkToAPrivateRegion, DanglingLink, Pipe };

class StrangerAtARegionPath : public WorldFolderLinkTest, public ::testing::WithParamInterface<Stranger> {};

TEST_P(StrangerAtARegionPath, IsNeitherReadNorReplacedAndTheSaveFailsForItsRegion) {
    const Stranger kind = GetParam();
    // A readable seed keeps the seed out of the outcome: without one that can be read no region is
    // written at all, and the save would fail for another reason.
    ASSERT_TRUE(Files::WriteText(Path("seed"), "1"));
    const std::string region = Path("0,0,0,.region");
    const std::string target = folder / "private.region";
    const std::string privateBytes = RegionWithChunkZero();
    // For DanglingLink the target is never created, so its existence after the save would reveal a
    // write through the link.
    if (kind == Stranger::LinkToAPrivateRegion) {
        WriteBytes(target, privateBytes);
        ::chmod(target.c_str(), 0600);
    }
    if (kind == Stranger::Pipe) {
        // Opening a pipe for reading normally blocks until a writer appears, so code that simply
        // opened this path would hang here.
        ASSERT_EQ(::mkfifo(region.c_str(), 0644), 0);
    } else {
        fs::create_symlink(target, region);
    }
    Start();

    Chunk* chunk = MakeChunk({0, 0, 0});
    // The two sources cannot be confused: voxel 10 is 7 when generated but 5 in the private
    // region.
    EXPECT_EQ(chunk->VoxelData, Generated()) << "the chunk behind the link was read";
    const std::string why = kind == Stranger::Pipe ? "it is a pipe, not a regular file" : "it is a link, and links are not followed";
    EXPECT_EQ(LinesContaining(log, "Cannot read the region file: Cannot read " + region + ": " + why), 1u);

    chunk->SetVoxelSimple(20, 3);
    EXPECT_FALSE(ChunkDataFiles::SaveAllChunksInstant());
    EXPECT_NE(ChunkDataFiles::LastSaveShortfall.find("(0,0,0)"), std::string::npos) << ChunkDataFiles::LastSaveShortfall;
    EXPECT_FALSE(log.Contains(LogLevel::Info, "Kavelt: World saved successfully. (Instant)"));

    // Left exactly as it was, and nothing made beside it.
    if (kind == Stranger::Pipe) {
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(region)));
    } else {
        ASSERT_TRUE(fs::is_symlink(region));
        // Comparing the stored target also catches a link that was replaced by another link.
        EXPECT_EQ(fs::read_symlink(region), target);
    }
    if (kind == Stranger::LinkToAPrivateRegion) {
        EXPECT_TRUE(ReadBytes(target) == privateBytes);
        EXPECT_EQ(ModeOf(target), 0600u);
    } else {
        EXPECT_FALSE(fs::exists(target));
    }
    // The full listing rules out temporary files and damaged-region copies left beside the entry.
    EXPECT_EQ(FilesIn(Engine::WorldPath), (std::vector<std::string>{"0,0,0,.region", "seed"}));
    EXPECT_TRUE(ChunkDataFiles::TempChunkData.contains("0,0,0")) << "the chunk waits for the next save";
}

INSTANTIATE_TEST_SUITE_P(WorldFolder, StrangerAtARegionPath,
                         ::testing::Values(Stranger::LinkToAPrivateRegion, Stranger::DanglingLink, Stranger::Pipe),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Stranger::LinkToAPrivateRegion: return "LinkToAPrivateRegion";
                                 case Stranger::DanglingLink: return "DanglingLink";
                                 case Stranger::Pipe: return "Pipe";
                             }
                             return "";
                         });

// A region read while it was a file and replaced by a link before the save: the save neither
// writes through the link nor replaces it.
TEST_F(WorldFolderLinkTest, ARegionThatBecomesALinkBeforeTheSaveIsLeftAsItIs) {
    ASSERT_TRUE(Files::WriteText(Path("seed"), "1"));
    const std::string region = Path("0,0,0,.region");
    WriteBytes(region, RegionWithChunkZero());
    Start();
    Chunk* chunk = MakeChunk({0, 0, 0});
    // Proves the region was read while it was still a regular file, which the rest of the test
    // depends on.
    ASSERT_EQ(chunk->VoxelData, Marked(10, 5));
    chunk->SetVoxelSimple(20, 3);

    const std::string target = folder / "elsewhere";
    WriteBytes(target, "not the world's");
    // The path must be free first, as create_symlink fails on an existing name.
    fs::remove(region);
    fs::create_symlink(target, region);
    // Drops what was logged while loading, so the count below covers the save alone.
    log.Clear();

    EXPECT_FALSE(ChunkDataFiles::SaveAllChunksInstant());
    EXPECT_EQ(LinesContaining(log, "The region file " + region + " is a link; it is left as it is"), 1u);
    ASSERT_TRUE(fs::is_symlink(region));
    EXPECT_EQ(ReadBytes(target), "not the world's");
    EXPECT_NE(ChunkDataFiles::LastSaveShortfall.find("1 region file(s) not written (0,0,0)"), std::string::npos)
        << ChunkDataFiles::LastSaveShortfall;

    // Once a file is back, the next save writes the region kept in memory.
    fs::remove(region);
    // No voxel is edited after the failed save, so success here depends on that save having kept
    // its data.
    EXPECT_TRUE(ChunkDataFiles::SaveAllChunksInstant());
    std::vector<std::uint16_t> saved(S * S * S, 0);
    const DecodedRegion back = DecodeRegion(ReadBytes(region), "back");
    ASSERT_TRUE(back.clean);
    DecompressData(back.entries[0], saved, "0,0,0");
    // Voxel 10 from the first file and voxel 20 from the edit must both have survived.
    EXPECT_EQ(saved, chunk->VoxelData);
}

// ---- the seed file ----------------------------------------------------------------------------

TEST_F(WorldFolderLinkTest, ASeedThatIsALinkIsNotFollowedAndNoRegionIsWritten) {
    const std::string seed = Path("seed");
    const std::string target = folder / "someone-elses-seed";
    WriteBytes(target, "4321");
    ::chmod(target.c_str(), 0600);
    fs::create_symlink(target, seed);
    Start();

    MakeChunk({0, 0, 0})->SetVoxelSimple(5, 3);  // generating asks for the seed
    EXPECT_GE(LinesContaining(log, "Cannot read the seed file: Cannot read " + seed + ": it is a link"), 1u);
    EXPECT_FALSE(ChunkDataFiles::SaveAllChunksInstant());
    EXPECT_GE(LinesContaining(log, "no region of the world is written"), 1u);
    // The link is the sole entry: neither a region nor a replacement seed was made.
    EXPECT_EQ(FilesIn(Engine::WorldPath), (std::vector<std::string>{"seed"}));
    ASSERT_TRUE(fs::is_symlink(seed));
    EXPECT_EQ(fs::read_symlink(seed), target);
    EXPECT_EQ(ReadBytes(target), "4321");
}

// ---- copies of damaged regions ----------------------------------------------------------------

TEST_F(WorldFolderLinkTest, ACopyOfADamagedRegionHasTheOriginalsMode) {
    // Two entries instead of 1000: damaged, and copied aside before the save replaces it.
    const std::string damaged = *EncodeUtf8(*CompressData(Marked(1, 1), "a")) + kSeparator +
                                *EncodeUtf8(*CompressData(Marked(2, 2), "b"));
    // The modes switch group and other read access separately, so a copy made with one fixed mode
    // would fail in some round.
    for (unsigned mode : {0600u, 0640u, 0604u, 0644u}) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        // Emptying the folder each round lets the copy get the suffix -1 again.
        fs::remove_all(Engine::WorldPath);
        ASSERT_TRUE(Files::CreateFolders(Engine::WorldPath));
        ASSERT_TRUE(Files::WriteText(Path("seed"), "1"));
        const std::string region = Path("0,0,0,.region");
        WriteBytes(region, damaged);
        ASSERT_EQ(::chmod(region.c_str(), mode), 0);
        // The engine starts in the first round only; later rounds reset the tables so that the new
        // file is read and not data kept from the round before.
        if (!engineObject) Start();
        ChunkDataFiles::ResetTables();

        MakeChunk({0, 0, 0});
        EXPECT_TRUE(ChunkDataFiles::SaveAllChunksInstant());
        const std::string copy = Path("0,0,0,.region.damaged-1");
        EXPECT_TRUE(ReadBytes(copy) == damaged);
        EXPECT_EQ(ModeOf(copy), mode);
        // Gathered first so that the loop does not walk ChunkManager::Chunks while its chunks are
        // being destroyed. The next round makes chunk 0,0,0 anew.
        std::vector<Chunk*> chunks;
        for (auto& [index, chunk] : ChunkManager::Chunks) chunks.push_back(chunk);
        for (Chunk* c : chunks) Destroy(&c->Object());
        Step();
    }
}

}  // namespace
}  // namespace kv
