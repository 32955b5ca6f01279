// A world is never lost: what killed saves leave is tidied, the seed is on disk before any
// region, damaged regions are copied aside before they are replaced, unreadable and oversized
// regions are left alone and reported once, and a failed save at exit says so.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "content/storage/ChunkDataCodec.h"
#include "content/storage/ChunkDataFiles.h"
#include "content/storage/RegionAddress.h"
#include "content/storage/RegionFileText.h"
#include "content/storage/RegionStore.h"
#include "content/storage/Utf8Text.h"
#include "content/terrain/ExampleTerrainGenerator.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VoxelWorldFixture.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
constexpr int S = 16;
const std::string kSeparator = "\xEF\xBF\xBF";
// Must match the logged text exactly, because SeedFaultTest checks that it is absent after a
// failed save.
const std::string kSavedInstant = "Kavelt: World saved successfully. (Instant)";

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

// A folder that cannot be opened gives an empty list, since the error goes to ec instead of being
// thrown. Sorting is needed because the iterator's order is unspecified.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::size_t ErrorsContaining(const LogCapture& log, const std::string& part, LogLevel level = LogLevel::Error) {
    return static_cast<std::size_t>(std::count_if(log.Entries().begin(), log.Entries().end(), [&](const LogEntry& e) {
        return e.level == level && e.text.find(part) != std::string::npos;
    }));
}

// The chunk text of a 16³ chunk whose voxel `at` holds id, the rest 0.
std::u16string MarkedText(int at, std::uint16_t id) {
    std::vector<std::uint16_t> voxels(S * S * S, 0);
    voxels[static_cast<std::size_t>(at)] = id;
    return *CompressData(voxels, "test");
}

std::string Bytes(const std::u16string& text) { return *EncodeUtf8(text); }

// Region file bytes from the bytes of each entry, joined by separators as they are given.
std::string Join(const std::vector<std::string>& entries) {
    // Nothing is filled up to 1000: two entries give one separator and so a file of two entries.
    // An entry that itself contains the separator raises the count a reader finds.
    std::string bytes;
    for (std::size_t i = 0; i < entries.size(); ++i) bytes += (i > 0 ? kSeparator : "") + entries[i];
    return bytes;
}

// StoredWorld puts files on disk, Start opens the world, MakeChunk loads or generates chunks, and
// LeaveAndReload drops what is held in memory so that later chunks are read from disk again. Call
// StoredWorld before Start where the files have to be there when the world opens.
class DurableWorldTest : public voxeltest::VoxelWorldFixture {
protected:
    DurableWorldTest() {
        Files::SetDataFolder(folder.Path() + "/data");
        Engine::SetWorldName("durable");
        chunkTemplate->AddComponent<ChunkDataFiles>();
        generator->bottomBlock = 7;  // a generated chunk shows this layer
    }
    // Failure injection is static state and would outlive a test that stops at a failed ASSERT;
    // clearing it here keeps it out of the next test.
    ~DurableWorldTest() override { Files::SetFailureInjection(WriteFailure::None); }

    void Start() {
        StartWorld([](Engine& e) {
            e.lChunkSideLength = S;
            e.lSaveVoxelData = true;
            e.lMaxChunkSaves = 5;
        });
    }
    // A world folder holding a seed and this region 0,0,0.
    void StoredWorld(const std::string& regionBytes) {
        ASSERT_TRUE(Files::CreateFolders(Engine::WorldPath));
        ASSERT_TRUE(Files::WriteText(Path("seed"), "1"));
        WriteBytes(Path("0,0,0,.region"), regionBytes);
    }
    // Leaves the world without saving and opens it again: the chunks go, the tables are new.
    void LeaveAndReload() {
        // The pointers are gathered first so that no chunk is destroyed while ChunkManager::Chunks
        // is being walked. The tables are reset last, once the chunks are gone.
        std::vector<Chunk*> chunks;
        for (auto& [index, chunk] : ChunkManager::Chunks) chunks.push_back(chunk);
        for (Chunk* c : chunks) Destroy(&c->Object());
        Step();
        ChunkDataFiles::ResetTables();
    }
    static std::string Path(const std::string& name) { return Engine::WorldPath + name; }
    static std::vector<std::uint16_t> Generated() {
        std::vector<std::uint16_t> v(S * S * S, 0);
        // A voxel's index is x + y·S + z·S², and y is 0 here, so the 256 voxels of the bottom
        // layer become 7. For x 2 and z 1 that is index 258.
        for (int z = 0; z < S; ++z)
            for (int x = 0; x < S; ++x) v[static_cast<std::size_t>(x + z * S * S)] = 7;
        return v;
    }
    static std::vector<std::uint16_t> Marked(int at, std::uint16_t id) {
        std::vector<std::uint16_t> v(S * S * S, 0);
        v[static_cast<std::size_t>(at)] = id;
        return v;
    }

    test::TempFolder folder;
    LogCapture log;
};

// ---- what killed saves leave ------------------------------------------------------------------

TEST_F(DurableWorldTest, TemporaryFilesOfKilledSavesAreRemovedWhenTheWorldOpens) {
    StoredWorld(NewRegionFile());
    for (const char* name : {".0,0,0,.region.tmp-1-1", ".seed.tmp-1-2", ".0,0,0,.region.tmp-5f3a09c2d4e1b786"})
        WriteBytes(Path(name), "half a write");
    // Opening the world does the tidying; no save is needed for it.
    Start();
    EXPECT_EQ(FilesIn(Engine::WorldPath), (std::vector<std::string>{"0,0,0,.region", "seed"}));
    EXPECT_EQ(ErrorsContaining(log, "Removed 3 temporary files", LogLevel::Info), 1u);
    EXPECT_EQ(ErrorsContaining(log, Engine::WorldPath, LogLevel::Info), 1u);
}

// ---- the seed before the regions --------------------------------------------------------------

TEST_F(DurableWorldTest, ASeedThatCouldNotBeWrittenAtFirstIsWrittenByTheNextSaveBeforeAnyRegion) {
    Start();
    // The failure covers the attempt to write the seed that generating a chunk sets off.
    // Afterwards the seed exists in memory but not on disk, the state the next save has to repair.
    Files::SetFailureInjection(WriteFailure::WritingTemporary);  // the disk is full for a moment
    MakeChunk({0, 0, 0})->SetVoxelSimple(5, 3);                   // generating asks for the seed
    Files::SetFailureInjection(WriteFailure::None);
    const int seed = Engine::WorldSeed;
    ASSERT_NE(seed, 0);
    ASSERT_FALSE(Files::Exists(Path("seed")));

    Files::StartRecording();
    EXPECT_TRUE(ChunkDataFiles::SaveAllChunksInstant());
    const std::vector<FileOperation> ops = Files::StopRecording();
    EXPECT_EQ(ReadBytes(Path("seed")), std::to_string(seed));
    // The seed is renamed into place and its folder synced before any region file is created.
    auto firstOf = [&](auto match) { return std::find_if(ops.begin(), ops.end(), match) - ops.begin(); };
    // firstOf gives ops.size() when nothing matches, so with the added 1 the ASSERT_LT below stops
    // the test before ops is indexed. Otherwise seedSynced is the operation right after the seed's
    // rename.
    const auto seedSynced = firstOf([&](const FileOperation& op) {
        return op.kind == FileOperation::Kind::Rename && op.target == Path("seed");
    }) + 1;
    // The search text also matches temporary names such as .0,0,0,.region.tmp-1-1, so the order is
    // checked against the first file created for a region, not just its final name.
    const auto regionCreated = firstOf([](const FileOperation& op) {
        return op.kind == FileOperation::Kind::CreateFile && op.path.find(",.region") != std::string::npos;
    });
    ASSERT_LT(seedSynced, static_cast<long>(ops.size()));
    // A rename is sure to survive a crash once its folder is synced, so the sync has to follow
    // directly and come before a region file exists.
    EXPECT_EQ(ops[static_cast<std::size_t>(seedSynced)].kind, FileOperation::Kind::SyncFolder);
    EXPECT_LT(seedSynced, regionCreated);
}

enum class SeedFault { WriteFails, FileUnreadable };

class SeedFaultTest : public DurableWorldTest, public ::testing::WithParamInterface<SeedFault> {};

TEST_P(SeedFaultTest, ASaveThatCannotSaveTheSeedWritesNoRegionAndSaysSo) {
    Start();
    const std::string seedPath = Path("seed");
    if (GetParam() == SeedFault::WriteFails) {
        // The path text limits the failure to the seed. Region files could still be written, so
        // their absence shows that the save holds them back.
        Files::SetFailureInjection(WriteFailure::BeforeRename, "/seed");
    } else {
        ASSERT_TRUE(Files::CreateFolders(seedPath));  // in the way of the file, and unreadable
    }
    MakeChunk({0, 0, 0})->SetVoxelSimple(5, 3);
    // Chunk 12 lies in region 1, so together with chunk 0 two region files are due, the number the
    // shortfall names.
    MakeChunk({12, 0, 0})->SetVoxelSimple(6, 4);
    const int seed = Engine::WorldSeed;
    log.Clear();

    EXPECT_FALSE(ChunkDataFiles::SaveAllChunksInstant());
    for (const std::string& name : FilesIn(Engine::WorldPath)) EXPECT_EQ(name.find(".region"), std::string::npos) << name;
    EXPECT_FALSE(log.Contains(LogLevel::Info, kSavedInstant));
    EXPECT_EQ(ErrorsContaining(log, "no region of the world is written"), 1u);
    EXPECT_NE(ChunkDataFiles::LastSaveShortfall.find("the seed and 2 region file(s)"), std::string::npos)
        << ChunkDataFiles::LastSaveShortfall;

    // Once the seed can be written, the next save writes it, then the regions.
    Files::SetFailureInjection(WriteFailure::None);
    if (GetParam() == SeedFault::FileUnreadable) fs::remove(seedPath);
    EXPECT_TRUE(ChunkDataFiles::SaveAllChunksInstant());
    // The seed written late must be the one already in memory, because the chunks were generated
    // while it was in force.
    EXPECT_EQ(ReadBytes(seedPath), std::to_string(seed));
    EXPECT_EQ(FilesIn(Engine::WorldPath), (std::vector<std::string>{"0,0,0,.region", "1,0,0,.region", "seed"}));
    EXPECT_TRUE(ChunkDataFiles::LastSaveShortfall.empty());
}

INSTANTIATE_TEST_SUITE_P(Seed, SeedFaultTest, ::testing::Values(SeedFault::WriteFails, SeedFault::FileUnreadable),
                         [](const auto& info) { return info.param == SeedFault::WriteFails ? "WriteFails" : "FileUnreadable"; });

// ---- damaged regions --------------------------------------------------------------------------

TEST_F(DurableWorldTest, ARegionWithASeparatorTooManyIsCopiedAsideAndNeverShifted) {
    // Entry 2 of a hand-edited file holds a U+FFFF: every later entry would move one chunk on.
    std::vector<std::string> entries(1000);
    entries[1] = Bytes(MarkedText(10, 1));
    // Byte 2 falls right after the first run, whose length 20 and id 0 take one byte each, so the
    // separator splits the entry between two runs. A reader then counts 1001 entries: place 3
    // holds the rest of entry 2, and entry 3 sits in place 4.
    entries[2] = Bytes(MarkedText(20, 2)).insert(2, kSeparator);
    entries[3] = Bytes(MarkedText(30, 3));
    const std::string original = Join(entries);
    StoredWorld(original);
    Start();

    Chunk* third = MakeChunk({3, 0, 0});
    EXPECT_EQ(third->VoxelData, Generated()) << "entry 3 counts as never saved, not as entry 2's tail";
    EXPECT_GE(ErrorsContaining(log, "1001 entries instead of 1000"), 1u);
    third->SetVoxelSimple(40, 9);
    const auto thirdVoxels = third->VoxelData;

    EXPECT_TRUE(ChunkDataFiles::SaveAllChunksInstant());
    EXPECT_EQ(ReadBytes(Path("0,0,0,.region.damaged-1")), original);
    EXPECT_EQ(ErrorsContaining(log, Path("0,0,0,.region.damaged-1"), LogLevel::Warning), 1u);
    const DecodedRegion saved = DecodeRegion(ReadBytes(Path("0,0,0,.region")), "saved");
    EXPECT_TRUE(saved.clean);
    // Filled with a value the chunk does not hold, so a voxel that DecompressData leaves alone
    // fails the comparison.
    std::vector<std::uint16_t> decoded(S * S * S, 0xFFFF);
    DecompressData(saved.entries[3], decoded, "3,0,0");
    EXPECT_EQ(decoded, thirdVoxels);

    // The replacement is clean: later saves make no more copies.
    EXPECT_TRUE(ChunkDataFiles::SaveAllChunksInstant());
    LeaveAndReload();
    EXPECT_EQ(FilesIn(Engine::WorldPath), (std::vector<std::string>{"0,0,0,.region", "0,0,0,.region.damaged-1", "seed"}));
}

TEST_F(DurableWorldTest, DamagedEntriesKeepTheirPlaceAndTheOriginalIsKeptBeforeTheFirstReplacement) {
    struct Case {
        const char* name;
        std::string entry2;  // entries 1 and 3 are sound
    };
    // \x0100\x0002 is a run of 256 voxels, short of 4096. The run of length 0 stands before
    // complete runs, so the voxel total is right and the zero length itself has to be noticed.
    const Case cases[] = {
        {"bytes that are not chunk text", Bytes(MarkedText(20, 2)) + "\xFE\x01"},
        {"runs that do not fill the chunk", Bytes(u"\x0100\x0002")},
        {"a run of length 0", Bytes(std::u16string(u"\x0000\x0005", 2)) + Bytes(MarkedText(20, 2))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Engine::WorldPath);
        std::vector<std::string> entries(1000);
        entries[1] = Bytes(MarkedText(10, 1));
        entries[2] = c.entry2;
        entries[3] = Bytes(MarkedText(30, 3));
        const std::string original = Join(entries);
        StoredWorld(original);
        // The engine starts in the first case and keeps running; later cases swap the files under
        // it. That is why the tables are reset next: a region remembered from the case before
        // could otherwise be used in place of the new file.
        if (!engineObject) Start();
        ChunkDataFiles::ResetTables();
        log.Clear();

        EXPECT_EQ(MakeChunk({1, 0, 0})->VoxelData, Marked(10, 1));
        EXPECT_EQ(MakeChunk({3, 0, 0})->VoxelData, Marked(30, 3));
        MakeChunk({2, 0, 0});
        EXPECT_GE(log.Count(LogLevel::Error), 1u);
        EXPECT_TRUE(ChunkDataFiles::SaveAllChunksInstant());
        EXPECT_EQ(ReadBytes(Path("0,0,0,.region.damaged-1")), original);
        EXPECT_EQ(ErrorsContaining(log, "kept as " + Path("0,0,0,.region.damaged-1"), LogLevel::Warning), 1u);
        LeaveAndReload();
    }
}

// A region of real terrain cut short, as a copy or a write by another program may leave it: every
// whole entry before the cut is kept, the chunks from the cut on are generated again, and the cut
// file is copied aside before the save replaces it.
TEST_F(DurableWorldTest, ARealRegionCutShortKeepsEveryWholeEntryBeforeTheCut) {
    ASSERT_TRUE(Files::CreateFolders(Engine::WorldPath));
    // The seed is on disk before Start, so the landscape is that of seed 1 in each run.
    ASSERT_TRUE(Files::WriteText(Path("seed"), "1"));
    Start();
    Engine::GetSeed();
    ASSERT_EQ(Engine::WorldSeed, 1);

    // The landscape of seed 1 from below to above the surface, written by the store itself.
    SceneObject* landscape = rt.CreateTemplate("Landscape");
    // The template gets no ChunkDataFiles, so its clones are generated without loading from or
    // saving to the world's files. The RegionFileStore below writes the region instead.
    landscape->AddComponent<Chunk>();
    landscape->AddComponent<ExampleTerrainGenerator>();
    std::vector<std::u16string> texts(1000);
    for (int z = 0; z < 10; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 10; ++x) {
                Chunk* c = rt.Clone(*landscape, Index(x, y, z).ToVector3(), glm::quat(1, 0, 0, 0))->GetComponent<Chunk>();
                texts[static_cast<std::size_t>(RegionEntry(x, y, z))] = *CompressData(c->VoxelData, "landscape");
                Destroy(&c->Object());
            }
    Step();
    RegionFileStore store(Engine::WorldPath);
    store.StoreRegion({0, 0, 0}, texts);
    ASSERT_TRUE(store.Flush().empty());
    const std::string whole = ReadBytes(Path("0,0,0,.region"));

    // Cut in the middle of entry 515, chunk (5, 1, 5), a surface chunk of many runs.
    const std::size_t cutEntry = 515;
    ASSERT_GT(texts[cutEntry].size(), 20u);
    std::size_t start = 0;
    // Each step moves past one separator. After 515 steps start is the first byte of entry 515,
    // whose bytes are then cut in half.
    for (std::size_t i = 0; i < cutEntry; ++i) start = whole.find(kSeparator, start) + kSeparator.size();
    const std::string cut = whole.substr(0, start + Bytes(texts[cutEntry]).size() / 2);
    WriteBytes(Path("0,0,0,.region"), cut);
    std::size_t wholeBefore = 0, lost = 0;
    // The condition picks which counter to raise. Layers z 0 to 4 give 150 filled entries and
    // entries 500 to 514 another 15, so 165 lie before the cut and 135 from it on, the cut one
    // included.
    for (std::size_t i = 0; i < 1000; ++i) (i < cutEntry ? wholeBefore : lost) += !texts[i].empty();
    ASSERT_GT(wholeBefore, 150u);
    LeaveAndReload();
    log.Clear();

    for (int z = 0; z < 10; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 10; ++x) {
                SCOPED_TRACE(Index(x, y, z).ToString());
                const auto entry = static_cast<std::size_t>(RegionEntry(x, y, z));
                std::vector<std::uint16_t> stored(S * S * S, 0);
                DecompressData(texts[entry], stored, "stored");
                // The fixture's generator makes a single layer of block 7, unlike the landscape,
                // so a chunk generated again can be told from one read from the file.
                const std::vector<std::uint16_t>& expected = entry < cutEntry ? stored : Generated();
                ASSERT_EQ(MakeChunk({x, y, z})->VoxelData, expected) << "entry " << entry;
            }
    EXPECT_EQ(ErrorsContaining(log, "The 515 entries before entry 515 are kept"), 1u);
    EXPECT_GT(lost, 0u);

    EXPECT_TRUE(ChunkDataFiles::SaveAllChunksInstant());
    EXPECT_TRUE(ReadBytes(Path("0,0,0,.region.damaged-1")) == cut);
    const DecodedRegion saved = DecodeRegion(ReadBytes(Path("0,0,0,.region")), "saved");
    EXPECT_TRUE(saved.clean);
    for (std::size_t i = 0; i < cutEntry; ++i) ASSERT_EQ(saved.entries[i], texts[i]) << "entry " << i;
}

TEST_F(DurableWorldTest, EachDamagedEpisodeGetsTheNextFreeCopyAndAFailedCopyKeepsTheFile) {
    const std::string damaged = Join({Bytes(MarkedText(1, 1)), Bytes(MarkedText(2, 2))});  // 2 entries
    StoredWorld(damaged);
    // Number 1 is taken, so the new copy must go to damaged-2 and leave this file untouched.
    WriteBytes(Path("0,0,0,.region.damaged-1"), "an older copy");
    Start();
    MakeChunk({0, 0, 0});
    // Fails the copy alone; the region itself could be written. The save must then hold back the
    // replacement, which would destroy the damaged bytes while no copy of them exists.
    Files::SetFailureInjection(WriteFailure::BeforeRename, ".damaged-");
    EXPECT_FALSE(ChunkDataFiles::SaveAllChunksInstant());
    EXPECT_EQ(ReadBytes(Path("0,0,0,.region")), damaged) << "no copy, no replacement";
    EXPECT_EQ(ErrorsContaining(log, "cannot be copied aside"), 1u);
    Files::SetFailureInjection(WriteFailure::None);
    EXPECT_TRUE(ChunkDataFiles::SaveAllChunksInstant());
    EXPECT_EQ(ReadBytes(Path("0,0,0,.region.damaged-1")), "an older copy");
    EXPECT_EQ(ReadBytes(Path("0,0,0,.region.damaged-2")), damaged);
}

// ---- regions that are not read ----------------------------------------------------------------

TEST_F(DurableWorldTest, AnUnreadableRegionIsReadAndLoggedOncePerRun) {
    ASSERT_TRUE(Files::CreateFolders(Path("0,0,0,.region")));  // a folder where the file belongs
    Start();
    // Fifty chunks, with x 0 to 9 and z 0 to 4, share region 0,0,0. Each of them needs the same
    // file, yet the log may name it once.
    for (int x = 0; x < 10; ++x)
        for (int z = 0; z < 5; ++z) MakeChunk({x, 0, z});
    EXPECT_EQ(ErrorsContaining(log, "Cannot read the region file"), 1u);
    EXPECT_FALSE(ChunkDataFiles::SaveAllChunksInstant());
    EXPECT_FALSE(ChunkDataFiles::SaveAllChunksInstant());
    EXPECT_EQ(ErrorsContaining(log, "Cannot read the region file"), 1u) << "saves look again, quietly";
    EXPECT_TRUE(Files::IsFolder(Path("0,0,0,.region")));
    EXPECT_NE(ChunkDataFiles::LastSaveShortfall.find("unreadable region(s) not merged (0,0,0)"), std::string::npos)
        << ChunkDataFiles::LastSaveShortfall;
}

TEST_F(DurableWorldTest, ARegionFileLargerThanAnyRegionCanBeIsRefusedAndKept) {
    // 1000 entries of 4096 voxels at 4 bytes, 999 separators and a byte-order mark.
    EXPECT_EQ(MaxRegionFileBytes(S), 16'384'000u + 2'997u + 3u);
    EXPECT_EQ(MaxRegionFileBytes(40), 256'000'000u + 3'000u);
    // Computed from a side of 0 the limit would be 3000 bytes; the limit of side 40 applies
    // instead.
    EXPECT_EQ(MaxRegionFileBytes(0), MaxRegionFileBytes(40));
    std::string oversized = NewRegionFile();
    oversized.resize(MaxRegionFileBytes(S) + 1, 'x');
    StoredWorld(oversized);
    Start();
    EXPECT_EQ(MakeChunk({0, 0, 0})->VoxelData, Generated());
    MakeChunk({1, 0, 0});
    EXPECT_EQ(ErrorsContaining(log, "more than the " + std::to_string(MaxRegionFileBytes(S))), 1u);
    EXPECT_FALSE(ChunkDataFiles::SaveAllChunksInstant());
    EXPECT_TRUE(ReadBytes(Path("0,0,0,.region")) == oversized);

    std::string largest = NewRegionFile();
    // One byte less than the refused size, so the limit itself is still allowed. The file belongs
    // to region 1 because chunk 12 has to read it afresh, while region 0 has already been refused.
    largest.resize(MaxRegionFileBytes(S), 'x');  // as large as allowed: read (and found damaged)
    WriteBytes(Path("1,0,0,.region"), largest);
    log.Clear();
    MakeChunk({12, 0, 0});
    EXPECT_EQ(ErrorsContaining(log, "more than the"), 0u);
}

// ---- a failed save at exit --------------------------------------------------------------------

TEST(SaveAtExit, AFailedSaveExitsWithOneAndNamesWhatWasNotSaved) {
    test::TempFolder folder;
    ASSERT_TRUE(Files::CreateFolders(folder / "Worlds"));
    // A file at the folder's path keeps both the seed and the regions from being written, without
    // any change of permissions.
    WriteBytes(folder / "Worlds/W", "a file where the world folder belongs");
    // The order of the redirections matters: stderr is sent to the pipe first, then stdout is
    // discarded. grep drops lines that begin with a bracket, which leaves the message about the
    // failed save.
    const std::string command = "KAVELT_ASSETS='" + std::string(KAVELT_ASSETS_DIR) + "' '" + KAVELT_BIN_DIR +
                                "/kavelt' --headless --world W --at 0,40,0 --frames 5 --save-at-exit --data '" +
                                folder.Path() + "/data' 2>&1 >/dev/null | grep -v '^\\['";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string stderrLines;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) stderrLines += buffer;
    ::pclose(pipe);
    // The exit code of kavelt itself, without the filter.
    const std::string plain = "KAVELT_ASSETS='" + std::string(KAVELT_ASSETS_DIR) + "' '" + KAVELT_BIN_DIR +
                              "/kavelt' --headless --world W --at 0,40,0 --frames 5 --save-at-exit --data '" +
                              folder.Path() + "/data' >/dev/null 2>&1";
    // A pipeline reports the status of grep, so the program runs a second time without it. The
    // world's path is still blocked, so both runs meet the same condition.
    const int status = std::system(plain.c_str());
    // WEXITSTATUS has a meaning after a normal exit alone, so an end by a signal has to stop the
    // test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(std::count(stderrLines.begin(), stderrLines.end(), '\n'), 1) << stderrLines;
    // The pattern leaves the number of regions open but does not accept 0.
    EXPECT_TRUE(std::regex_search(stderrLines, std::regex("^kavelt: --save-at-exit: not saved: world \"W\": "
                                                          "the seed and [1-9][0-9]* region file\\(s\\) not written")))
        << stderrLines;
    EXPECT_EQ(ReadBytes(folder / "Worlds/W"), "a file where the world folder belongs");
}

}  // namespace
}  // namespace kv
