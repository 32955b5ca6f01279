// Region store: world saves into region files and loading back from them, pending data, the
// resumable save and its flag, corrupt stored data, failed and refused writes, and a world that a
// second process opens again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "content/storage/ChunkDataCodec.h"
#include "content/terrain/ExampleTerrainGenerator.h"
#include "content/storage/RegionFileText.h"
#include "content/storage/RegionStore.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VoxelWorldFixture.h"

namespace kv {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// Checks how chunk voxels travel from memory into region files and back, down to the exact bytes.
// The RegionStoreTest fixture starts a world in a temporary folder; tests set voxels, save at once
// or over several frames, and can drop the chunks and tables so that a reload has to come from the
// file. Expected files are put together by the helpers below from CompressData text, UTF-8 bytes
// and separators. The tests share static state: TempChunkData holds encoded chunks not yet
// written, LoadedRegions holds regions read from files, and a successful save leaves both empty.
// The last test runs the program twice and compares its files with freshly generated terrain.
constexpr int S = 16;
constexpr int kVoxels = S * S * S;
// These three bytes are the UTF-8 form of the character U+FFFF.
const std::string kSeparator = "\xEF\xBF\xBF";
const std::string kSavedInstant = "Kavelt: World saved successfully. (Instant)";
// This text is also the beginning of kSavedInstant, so the two messages can only be told apart by
// comparing whole texts, as CountText does.
const std::string kSaved = "Kavelt: World saved successfully.";
const std::string kSavingDisabled = "Kavelt: Saving is disabled. You can enable it in the Engine Settings.";

// UTF-8 of 16-bit text, written out here so that the files are checked against the format itself.
std::string Utf8(std::u16string_view text) {
    // Each 16-bit unit is encoded on its own into one to three bytes. Units in the surrogate range
    // are not joined into pairs, because they are plain run lengths or voxel ids here.
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Two bytes carry 5 + 6 bits: 300 is 0x12C, which gives C4 AC.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Three bytes carry 4 + 6 + 6 bits: 3895 is 0xF37, which gives E0 BC B7.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The bytes an entry holding these voxels has in a region file.
std::string EntryBytes(const std::vector<std::uint16_t>& voxels) { return Utf8(*CompressData(voxels, "test")); }

// A file that cannot be opened reads as an empty string, so tests that care about a missing file
// ask Files::Exists instead.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Replaces the whole file. The folder has to exist already, since opening a stream does not create
// one.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The pieces of a file between its separators.
std::vector<std::string> SplitEntries(const std::string& bytes) {
    // n separators give n + 1 pieces, and neighbouring separators give empty ones. Empty input
    // therefore yields one empty entry, not none.
    std::vector<std::string> entries;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = bytes.find(kSeparator, from);
        // The last piece has no separator after it and runs to the end of the text.
        entries.push_back(bytes.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return entries;
        from = at + kSeparator.size();
    }
}

// A region file whose entries are all empty but the given ones.
std::string RegionBytes(const std::map<int, std::string>& entries) {
    // The separator goes before every entry but the first, so 1000 entries always have 999
    // separators, however many of them are filled.
    std::string bytes;
    for (int i = 0; i < 1000; ++i) {
        if (i > 0) bytes += kSeparator;
        if (auto it = entries.find(i); it != entries.end()) bytes += it->second;
    }
    return bytes;
}

// Counts the chunks a region file holds. A stored chunk without blocks counts too, because its run
// of zeros is still encoded as text; only a chunk that was never stored has an empty entry.
int NonEmptyEntries(const std::string& bytes) {
    const auto entries = SplitEntries(bytes);
    return static_cast<int>(std::count_if(entries.begin(), entries.end(), [](const std::string& e) { return !e.empty(); }));
}

// Sorted because directory iteration has no fixed order. With the error code, a folder that cannot
// be opened gives an empty list instead of an exception.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Level and text must both match exactly. A search for a part of the text would count the instant
// message as a resumable one too.
std::size_t CountText(const LogCapture& log, LogLevel level, const std::string& text) {
    const auto& e = log.Entries();
    return static_cast<std::size_t>(
        std::count_if(e.begin(), e.end(), [&](const LogEntry& l) { return l.level == level && l.text == text; }));
}

// For errors whose full text holds details such as a path; only entries of level Error are looked
// at.
bool HasErrorContaining(const LogCapture& log, const std::string& part) {
    for (const LogEntry& e : log.Entries())
        if (e.level == LogLevel::Error && e.text.find(part) != std::string::npos) return true;
    return false;
}

// A component that only runs a routine, standing in for an owner other than Engine.
class SaveHost : public Behaviour<SaveHost> {};

// A world of 16³ chunks with storage in a fresh data folder; chunks are made directly and
// generated empty, so every voxel that a test does not set is 0.
class RegionStoreTest : public voxeltest::VoxelWorldFixture {
protected:
    // The data folder, world name and seed are static settings, so they are set here, before a
    // test calls Start. The chunk template gets its storage component now because chunks are made
    // from it later.
    RegionStoreTest() {
        Files::SetDataFolder(folder.Path() + "/data");
        Engine::SetWorldName("store");
        Engine::WorldSeed = 1;  // no seed file needed
        chunkTemplate->AddComponent<ChunkDataFiles>();
        generator->bottomBlock = 0;
    }
    // The injected failure is static. Clearing it here keeps it from reaching the next test when
    // an ASSERT leaves a test early.
    ~RegionStoreTest() override { Files::SetFailureInjection(WriteFailure::None); }

    // Tests that need a resumable save to stretch over frames pass a small maxChunkSaves: with 0,
    // one chunk is encoded per frame.
    void Start(int maxChunkSaves = 5, bool saving = true) {
        StartWorld([&](Engine& e) {
            e.lChunkSideLength = S;
            e.lSaveVoxelData = saving;
            e.lMaxChunkSaves = maxChunkSaves;
        });
    }

    // A chunk whose voxel at raw index `at` holds id.
    Chunk* MarkedChunk(const Index& index, int at, std::uint16_t id) {
        Chunk* c = MakeChunk(index);
        c->SetVoxelSimple(at, id);
        return c;
    }

    // Ends the session as leaving the world would, without saving: the chunks go and the next
    // Engine starts with empty tables.
    void LeaveWorld() {
        // The pointers are copied first so that no chunk is destroyed while the map is being
        // iterated.
        std::vector<Chunk*> chunks;
        for (auto& [index, chunk] : ChunkManager::Chunks) chunks.push_back(chunk);
        // Destroy removes a chunk without encoding it. FlagToRemove is the way that leaves its
        // data in TempChunkData, which would not fit a departure without saving.
        for (Chunk* c : chunks) Destroy(&c->Object());
        Step();
        // Comes after the step in which the chunks go. From here on a chunk made again can only
        // get its voxels from the region file or the generator.
        ChunkDataFiles::ResetTables();
    }

    // Nothing is put between the two parts, so WorldPath must end with a slash. It is read at each
    // call and follows the current world.
    static std::string Path(const std::string& name) { return Engine::WorldPath + name; }

    test::TempFolder folder;
    LogCapture log;
};

// ---- region files -------------------------------------------------------------------------

TEST_F(RegionStoreTest, SavingAChangedChunkWritesItsRegionFileByteExactlyAndLoadsItBack) {
    Start();
    Chunk* c = MakeChunk({0, 0, 0});
    c->SetVoxelSimple(0, 5);       // 1-byte characters
    c->SetVoxelSimple(100, 300);   // a 2-byte id
    c->SetVoxelSimple(200, 3000);  // a 3-byte id; the last run (3895) is 3 bytes too
    // A copy, since the chunk is destroyed before the comparison at the end.
    const std::vector<std::uint16_t> voxels = c->VoxelData;

    ChunkDataFiles::SaveAllChunksInstant();

    // Runs (1, 5) (99, 0) (1, 300) (99, 0) (1, 3000) (3895, 0).
    const std::string entry0 = "\x01\x05" "\x63\x00" "\x01\xC4\xAC" "\x63\x00" "\x01\xE0\xAE\xB8" "\xE0\xBC\xB7\x00"s;
    // The s suffix on the literal above keeps its zero bytes; a plain C string would end at the
    // first one. The run lengths add up to 1 + 99 + 1 + 99 + 1 + 3895 = 4096, the whole chunk.
    std::string expected = entry0;
    for (int i = 0; i < 999; ++i) expected += kSeparator;
    EXPECT_EQ(ReadBytes(Path("0,0,0,.region")), expected);
    // Comparing the full listing also shows that no temporary file stays behind.
    EXPECT_EQ(FilesIn(Engine::WorldPath), (std::vector<std::string>{"0,0,0,.region", "seed"}));
    EXPECT_EQ(ReadBytes(Path("seed")), "1");
    EXPECT_EQ(CountText(log, LogLevel::Info, kSavedInstant), 1u);
    // Both tables must be empty after a successful save, or a later load could be served from
    // memory and would prove nothing about the file.
    EXPECT_TRUE(ChunkDataFiles::TempChunkData.empty());
    EXPECT_TRUE(ChunkDataFiles::LoadedRegions.empty());

    LeaveWorld();
    generator->bottomBlock = 7;  // a generated chunk would show this layer
    Chunk* again = MakeChunk({0, 0, 0});
    EXPECT_TRUE(again->VoxelsDone);
    EXPECT_FALSE(again->Empty);
    EXPECT_EQ(again->VoxelData, voxels);
}

// The chunk components reach storage only through the region store they are given.
TEST_F(RegionStoreTest, ChunksSaveToAndLoadFromAnotherStore) {
    MemoryRegionStore memory;
    // Set before Start so that the first chunk already uses this store.
    ChunkDataFiles::SetRegionStore(&memory);
    Start();
    Chunk* c = MarkedChunk({3, -2, 11}, 17, 42);
    const std::vector<std::uint16_t> voxels = c->VoxelData;
    EXPECT_TRUE(ChunkDataFiles::SaveAllChunksInstant());
    EXPECT_FALSE(Files::Exists(Engine::WorldPath));  // nothing went to the world folder
    // One chunk touches one region, whatever its coordinates.
    EXPECT_EQ(memory.ListRegions().size(), 1u);

    LeaveWorld();
    generator->bottomBlock = 7;
    Chunk* again = MakeChunk({3, -2, 11});
    EXPECT_TRUE(again->VoxelsDone);
    EXPECT_EQ(again->VoxelData, voxels);
    // The store is a local variable, so the static pointer to it has to be given up before it goes
    // out of scope. Only EXPECTs stand above, so a failed check does not skip this line.
    ChunkDataFiles::SetRegionStore(nullptr);
}

TEST_F(RegionStoreTest, AnAllEmptyChunkIsStoredAsFourBytesAndLoadsBackEmpty) {
    Start();
    MakeChunk({0, 0, 0});
    ChunkDataFiles::SaveAllChunksInstant();
    // One run covers the chunk: 4096 is 0x1000, which takes the three bytes E1 80 80, and id 0
    // takes one more.
    EXPECT_EQ(ReadBytes(Path("0,0,0,.region")), RegionBytes({{0, "\xE1\x80\x80\x00"s}}));

    LeaveWorld();
    generator->bottomBlock = 7;
    Chunk* again = MakeChunk({0, 0, 0});
    // Empty has to come from the stored data: a generated chunk would now have a bottom layer of
    // 7.
    EXPECT_TRUE(again->Empty);
    EXPECT_EQ(again->VoxelData, std::vector<std::uint16_t>(kVoxels, 0));
}

// Where one chunk has to end up: the region file's name and the position among its 1000 entries.
struct Placement {
    Index chunk;
    const char* file;
    // The values follow x + 10y + 100z modulo 1000, where a negative coordinate n counts as −n −
    // 1. Chunk (-10, 5, 20) gives 9 + 50 + 2000 = 2059, so entry 59, and (-11, 0, 0) gives 10. The
    // coordinates are not reduced to the region first: (13, 0, -1) is entry 13, not 3.
    int entry;
};

// Chunks −1 and 0 of every axis, the mirrored negative corner and the worked examples.
const Placement kPlacements[] = {
    {{0, 0, 0}, "0,0,0,.region", 0},       {{-1, 0, 0}, "-1,0,0,.region", 0},
    {{0, -1, 0}, "0,-1,0,.region", 0},     {{0, 0, -1}, "0,0,-1,.region", 0},
    {{-1, -1, -1}, "-1,-1,-1,.region", 0}, {{13, 0, -1}, "1,0,-1,.region", 13},
    {{3, 1, 0}, "0,0,0,.region", 13},      {{-10, 5, 20}, "-1,0,2,.region", 59},
    {{9, 9, 9}, "0,0,0,.region", 999},     {{-11, 0, 0}, "-2,0,0,.region", 10},
};

TEST_F(RegionStoreTest, ChunksGoToTheEntryOfTheirRegionFile) {
    Start();
    // Grouped by file because several chunks share one: region 0,0,0 gets the entries 0, 13 and
    // 999.
    std::map<std::string, std::map<int, std::string>> expected;  // file → entry → bytes
    std::vector<std::vector<std::uint16_t>> voxels;
    for (std::size_t i = 0; i < std::size(kPlacements); ++i) {
        // Each chunk is told apart by the place and the id of its one block.
        Chunk* c = MarkedChunk(kPlacements[i].chunk, static_cast<int>(i * 37), static_cast<std::uint16_t>(i + 1));
        // Kept for the reload further down, which happens after these chunks are gone.
        voxels.push_back(c->VoxelData);
        expected[kPlacements[i].file][kPlacements[i].entry] = EntryBytes(c->VoxelData);
    }
    ChunkDataFiles::SaveAllChunksInstant();

    std::vector<std::string> names;
    for (const auto& [file, entries] : expected) {
        names.push_back(file);
        SCOPED_TRACE(file);
        EXPECT_EQ(ReadBytes(Path(file)), RegionBytes(entries));
    }
    names.push_back("seed");
    std::sort(names.begin(), names.end());
    // Equal lists mean that no chunk strayed into a file of another region.
    EXPECT_EQ(FilesIn(Engine::WorldPath), names);

    LeaveWorld();
    generator->bottomBlock = 7;
    for (std::size_t i = 0; i < std::size(kPlacements); ++i) {
        SCOPED_TRACE(kPlacements[i].chunk.ToString());
        EXPECT_EQ(MakeChunk(kPlacements[i].chunk)->VoxelData, voxels[i]);
    }
}

TEST_F(RegionStoreTest, ASecondSaveKeepsTheEntriesOfChunksThatAreNotLoaded) {
    Start();
    const auto a = MarkedChunk({1, 0, 0}, 3, 4)->VoxelData;
    ChunkDataFiles::SaveAllChunksInstant();
    // With the tables emptied, the first chunk exists only in the file. The next save has to merge
    // its own chunk into the entries read from there; writing only what is loaded would lose entry
    // 1.
    LeaveWorld();

    const auto b = MarkedChunk({2, 0, 0}, 9, 8)->VoxelData;
    ChunkDataFiles::SaveAllChunksInstant();
    EXPECT_EQ(ReadBytes(Path("0,0,0,.region")), RegionBytes({{1, EntryBytes(a)}, {2, EntryBytes(b)}}));
}

TEST_F(RegionStoreTest, ACreatedRegionFileIsExactly999Separators) {
    Start();
    // The argument is a region index, not a chunk index, so it appears unchanged in the file name.
    ASSERT_TRUE(ChunkDataFiles::CreateRegionFile(Index(-1, 0, 2)));
    EXPECT_EQ(ReadBytes(Path("-1,0,2,.region")), RegionBytes({}));
    // Checks the helper itself: 999 separators of 3 bytes are 2997 bytes.
    EXPECT_EQ(RegionBytes({}).size(), 999u * 3);
}

// ---- pending data -------------------------------------------------------------------------

class PendingDataTest : public RegionStoreTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PendingDataTest, WinsOverTheRegionFile) {
    // Tells whether the region is already in LoadedRegions when the chunk comes back. Pending data
    // must be preferred on both paths.
    const bool regionCached = GetParam();
    Start();
    Chunk* c = MarkedChunk({0, 0, 0}, 7, 1);
    const auto stored = c->VoxelData;
    ChunkDataFiles::SaveAllChunksInstant();
    const std::string storedFile = ReadBytes(Path("0,0,0,.region"));
    ASSERT_EQ(storedFile, RegionBytes({{0, EntryBytes(stored)}}));

    // Changed after the save, so the file and the pending data differ in voxel 8 and the reload
    // shows which of them was used.
    c->SetVoxelSimple(8, 2);
    const auto pending = c->VoxelData;
    // Unlike Destroy, this encodes the chunk into TempChunkData as it leaves.
    c->FlagToRemove();
    Step();
    ASSERT_EQ(ChunkAt(0, 0, 0), nullptr);
    ASSERT_TRUE(ChunkDataFiles::TempChunkData.contains("0,0,0"));
    // Loading a neighbour of the same region reads the region file into the table first.
    if (regionCached) MakeChunk({1, 0, 0});
    // The keys of this table are region indices, while TempChunkData is keyed by chunk index; here
    // both happen to be 0,0,0.
    EXPECT_EQ(ChunkDataFiles::LoadedRegions.contains("0,0,0"), regionCached);

    Chunk* again = MakeChunk({0, 0, 0});
    EXPECT_EQ(again->VoxelData, pending);
    EXPECT_EQ(ReadBytes(Path("0,0,0,.region")), storedFile);  // only world saves write files

    ChunkDataFiles::SaveAllChunksInstant();
    std::map<int, std::string> entries{{0, EntryBytes(pending)}};
    // The neighbour was loaded only in this case. It has no blocks, yet it is saved as one run of
    // 4096 zeros and not as an empty entry.
    if (regionCached) entries[1] = EntryBytes(std::vector<std::uint16_t>(kVoxels, 0));
    EXPECT_EQ(ReadBytes(Path("0,0,0,.region")), RegionBytes(entries));
}

INSTANTIATE_TEST_SUITE_P(RegionStore, PendingDataTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "RegionAlreadyRead" : "RegionNotRead"; });

// ---- the resumable save -------------------------------------------------------------------

struct Pacing {
    // The setting counts one less than the chunks encoded per frame: 0 means one chunk, 4 means
    // five.
    int maxChunkSaves;
    int chunks;
    // Pending chunks after the start and after each frame; kDone once the save has ended.
    std::vector<int> pendingPerFrame;
};
// A negative value cannot be mistaken for a table size. The size alone would not do, because the
// table is empty once the save has ended.
constexpr int kDone = -1;

class SavePacingTest : public RegionStoreTest, public ::testing::WithParamInterface<Pacing> {};

TEST_P(SavePacingTest, EncodesMaxChunkSavesPlusOneChunksPerFrame) {
    const Pacing& p = GetParam();
    Start(p.maxChunkSaves);
    // At most four chunks along x, so they share region 0,0,0 and the file can be checked by
    // counting entries.
    for (int i = 0; i < p.chunks; ++i) MarkedChunk({i, 0, 0}, i, 3);

    std::vector<int> seen;
    auto record = [&] {
        // The flag decides first: while it is set the table size shows the progress, afterwards
        // only the end is recorded.
        seen.push_back(ChunkDataFiles::SavingChunks ? static_cast<int>(ChunkDataFiles::TempChunkData.size()) : kDone);
    };
    Engine::SaveWorld();
    // The first batch is encoded inside the SaveWorld call, before any frame, so the state is
    // recorded here once ahead of the loop.
    record();
    // The limit of 20 records makes a save that never ends fail the comparison instead of hanging
    // the test.
    while (seen.back() != kDone && seen.size() < 20) {
        Step();
        record();
    }
    EXPECT_EQ(seen, p.pendingPerFrame);
    EXPECT_EQ(NonEmptyEntries(ReadBytes(Path("0,0,0,.region"))), p.chunks);
    EXPECT_EQ(CountText(log, LogLevel::Info, kSaved), 1u);
    EXPECT_EQ(CountText(log, LogLevel::Info, kSavedInstant), 0u);
    EXPECT_TRUE(ChunkDataFiles::TempChunkData.empty());
}

// With a maximum of 1 and 4 chunks, two are encoded at the start and two in frame 1. That batch is
// full, so the save pauses once more and writes in frame 2: 2, 4, done. With 3 chunks the second
// batch is not full, and the files follow in frame 1. With a maximum of 4, three chunks fit into
// the call itself and no frame is needed.
INSTANTIATE_TEST_SUITE_P(RegionStore, SavePacingTest,
                         ::testing::Values(Pacing{0, 3, {1, 2, 3, kDone}}, Pacing{0, 1, {1, kDone}},
                                           Pacing{1, 3, {2, kDone}}, Pacing{1, 4, {2, 4, kDone}},
                                           Pacing{2, 3, {3, kDone}}, Pacing{4, 3, {kDone}}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, so both numbers are spelled into one word such as
                             // Max1Chunks4.
                             return "Max" + std::to_string(info.param.maxChunkSaves) + "Chunks" +
                                    std::to_string(info.param.chunks);
                         });

TEST_F(RegionStoreTest, ASecondResumableSaveWaitsUntilTheFirstHasEnded) {
    Start(0);
    for (int i = 0; i < 3; ++i) MarkedChunk({i, 0, 0}, i, 3);
    Engine::SaveWorld();
    Engine::SaveWorld();
    std::vector<int> endedAt;  // frames after which a save had logged its end
    // Ends as soon as both saves have logged, or after 12 frames if one of them never does.
    for (int frame = 1; frame <= 12 && endedAt.size() < 2; ++frame) {
        Step();
        while (endedAt.size() < CountText(log, LogLevel::Info, kSaved)) endedAt.push_back(frame);
    }
    // The first ends after 3 frames; the second only starts its pass then and needs 3 more.
    ASSERT_EQ(endedAt.size(), 2u);
    // One chunk is encoded in the call, one each in frames 1 and 2, and the files are written in
    // frame 3.
    EXPECT_EQ(endedAt[0], 3);
    // Frame 6 is the earliest end if the second save starts within frame 3. A lower bound is
    // enough, since it may notice the end of the first one a frame later.
    EXPECT_GE(endedAt[1], 6);
    EXPECT_FALSE(ChunkDataFiles::SavingChunks);
}

TEST_F(RegionStoreTest, ChunkRemovalWaitsForTheRunningSave) {
    Start(1);
    std::vector<Chunk*> chunks;
    for (int i = 0; i < 5; ++i) chunks.push_back(MarkedChunk({i, 0, 0}, i, 3));
    Engine::SaveWorld();  // 2 chunks now, 2 after frame 1, the last and the files after frame 2
    Chunk* leaving = chunks[2];
    // Changed while the save is under way, so whatever the save encodes for this chunk cannot be
    // relied on to hold the new voxel.
    leaving->SetVoxelSimple(100, 4);
    const auto leavingVoxels = leaving->VoxelData;
    // The reference turns false when the object is gone, whereas the plain chunk pointer could no
    // longer be used to find out.
    ObjectRef ref(&leaving->Object());
    leaving->FlagToRemove();

    Step();
    EXPECT_TRUE(ref);
    // The save ends in this frame, but the chunk is still there; its removal follows in the next
    // one.
    Step();
    EXPECT_TRUE(ref);
    EXPECT_FALSE(ChunkDataFiles::SavingChunks);
    EXPECT_EQ(CountText(log, LogLevel::Info, kSaved), 1u);
    Step();
    EXPECT_FALSE(ref);
    // The finished save had emptied the table, so this entry was made by the removal itself and
    // must hold the change to voxel 100.
    ASSERT_TRUE(ChunkDataFiles::TempChunkData.contains("2,0,0"));
    // Filled with a value the chunk does not contain, so that a voxel the decoder leaves out shows
    // up in the comparison.
    std::vector<std::uint16_t> decoded(kVoxels, 0xFFFF);
    DecompressData(ChunkDataFiles::TempChunkData.at("2,0,0"), decoded, "2,0,0");
    EXPECT_EQ(decoded, leavingVoxels);
}

TEST_F(RegionStoreTest, ChunksDestroyedDuringTheSaveAreSkipped) {
    Start(0);
    std::vector<Chunk*> chunks;
    for (int i = 0; i < 3; ++i) chunks.push_back(MarkedChunk({i, 0, 0}, i, 3));
    Engine::SaveWorld();
    ASSERT_EQ(ChunkDataFiles::TempChunkData.size(), 1u);
    // Which chunk the save takes first depends on the order of the chunk table, so it is looked up
    // and not assumed.
    const std::string first = ChunkDataFiles::TempChunkData.begin()->first;
    for (Chunk* c : chunks)
        if (c->ChunkIndex.ToString() != first) Destroy(&c->Object());
    // The save reaches one of them in the frame of the destruction, while it is still in the
    // scene; the other is gone by its turn.
    Step(3);
    EXPECT_FALSE(ChunkDataFiles::SavingChunks);
    EXPECT_EQ(CountText(log, LogLevel::Info, kSaved), 1u);
    // The two are the chunk encoded at the start and the one reached in the frame of its
    // destruction.
    EXPECT_EQ(NonEmptyEntries(ReadBytes(Path("0,0,0,.region"))), 2);
}

class SavingDisabledTest : public RegionStoreTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SavingDisabledTest, OnlyWarns) {
    const bool instant = GetParam();
    Start(5, /*saving=*/false);
    MarkedChunk({0, 0, 0}, 0, 3);
    if (instant) {
        ChunkDataFiles::SaveAllChunksInstant();
    } else {
        Engine::SaveWorld();
        // Gives a resumable save the frames it would need to encode or write something if it had
        // started after all.
        Step(2);
    }
    EXPECT_EQ(CountText(log, LogLevel::Warning, kSavingDisabled), 1u);
    EXPECT_EQ(CountText(log, LogLevel::Info, kSaved) + CountText(log, LogLevel::Info, kSavedInstant), 0u);
    EXPECT_FALSE(Files::Exists(Path("0,0,0,.region")));
    EXPECT_TRUE(ChunkDataFiles::TempChunkData.empty());
    EXPECT_FALSE(ChunkDataFiles::SavingChunks);
}

INSTANTIATE_TEST_SUITE_P(RegionStore, SavingDisabledTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Instant" : "Resumable"; });

// ---- the owner of the resumable save goes away ----------------------------------------------

TEST_F(RegionStoreTest, SavingFlagIsClearedWhenTheEngineRunningTheSaveIsDestroyed) {
    Start(0);
    std::vector<std::vector<std::uint16_t>> voxels;
    for (int i = 0; i < 3; ++i) voxels.push_back(MarkedChunk({i, 0, 0}, i, 3)->VoxelData);
    Engine::SaveWorld();
    ASSERT_TRUE(ChunkDataFiles::SavingChunks);
    // The engine object owns the routine, so destroying it drops the save halfway. The chunks
    // themselves stay.
    Destroy(engineObject);
    Step();
    // A save waits while this flag is set. Left set by an abandoned one, it would hold up the next
    // save without end.
    EXPECT_FALSE(ChunkDataFiles::SavingChunks);

    // What the abandoned save encoded stays pending, and the next save runs to its end.
    EXPECT_FALSE(ChunkDataFiles::TempChunkData.empty());
    SceneObject* host = rt.CreateObject("Host");
    host->AddComponent<SaveHost>()->StartRoutine(ChunkDataFiles::SaveAllChunks());
    // One chunk per frame still applies, so three chunks need three frames; five leave some room.
    Step(5);
    EXPECT_EQ(CountText(log, LogLevel::Info, kSaved), 1u);
    std::map<int, std::string> entries;
    for (int i = 0; i < 3; ++i) entries[i] = EntryBytes(voxels[i]);
    // Data from the abandoned save and from the new one must come together as one complete file.
    EXPECT_EQ(ReadBytes(Path("0,0,0,.region")), RegionBytes(entries));
}

TEST_F(RegionStoreTest, ASaveThatOnlyWaitedLeavesTheFlagToTheRunningOne) {
    Start(0);
    for (int i = 0; i < 3; ++i) MarkedChunk({i, 0, 0}, i, 3);
    SceneObject* host = rt.CreateObject("Host");
    // Started before the engine's save, so this routine is the one that sets the flag and owns it.
    host->AddComponent<SaveHost>()->StartRoutine(ChunkDataFiles::SaveAllChunks());
    Engine::SaveWorld();  // waits for the host's save
    Destroy(engineObject);
    Step();
    // The waiting save never set the flag, so its end must not clear it. Clearing it would let
    // another save start in the middle of this one.
    EXPECT_TRUE(ChunkDataFiles::SavingChunks);  // the host's save still runs
    // Together with the step above these are the three frames that three chunks need.
    Step(2);
    EXPECT_FALSE(ChunkDataFiles::SavingChunks);
    // Only the host's save reports its end; the other one went away while waiting.
    EXPECT_EQ(CountText(log, LogLevel::Info, kSaved), 1u);
    EXPECT_EQ(NonEmptyEntries(ReadBytes(Path("0,0,0,.region"))), 3);
}

// ---- corrupt stored data ------------------------------------------------------------------

struct Corruption {
    const char* name;
    // Side length the data was written with. Anything but 16 gives a number of voxels that does
    // not fit the chunk being loaded.
    int storedSide;
    // Fills the stored chunk's voxels (storedSide³ of them).
    void (*fill)(std::vector<std::uint16_t>&);
    // Whether the error is expected once or not at all. Data that is too long can go unnoticed,
    // depending on where its runs end.
    bool reported;
};

// Sets the voxels with y = 0, given the raw order x + y · side + z · side².
void BottomLayer(std::vector<std::uint16_t>& v) {
    // The side comes from the size of the array. The cube root is rounded, because cutting it off
    // could turn a result just below 17 into 16.
    const int side = static_cast<int>(std::lround(std::cbrt(static_cast<double>(v.size()))));
    // For side 17 this makes runs of 17 ones and 272 zeros, 289 voxels per z. Fourteen of these
    // pairs reach voxel 4046, the next ones reach 4063, and the zeros after them would run on to
    // 4335, past the 4096 of the chunk.
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x) v[static_cast<std::size_t>(x + z * side * side)] = 1;
}
// In an array of side 17 this leaves a first run of exactly 4096 and a second one of 817 zeros.
void FirstVoxelsThree(std::vector<std::uint16_t>& v) { std::fill(v.begin(), v.begin() + kVoxels, 3); }
// For side 15 this is a single run of 3375, which leaves 721 voxels of the chunk without data.
void AllOnes(std::vector<std::uint16_t>& v) { std::fill(v.begin(), v.end(), 1); }

const Corruption kCorruptions[] = {
    // Side 17: the runs of the layer pattern do not end at voxel 4096, one reaches past it.
    {"LargerSideRunPastTheEnd", 17, BottomLayer, true},
    // Side 17, a run that ends exactly at voxel 4096: the rest of the text is ignored.
    {"LargerSideRunEndingAtTheEnd", 17, FirstVoxelsThree, false},
    // Side 15: 3375 voxels, the text ends before the array is full.
    {"SmallerSideEndsEarly", 15, AllOnes, true},
};

class CorruptStoredDataTest : public RegionStoreTest, public ::testing::WithParamInterface<Corruption> {};

TEST_P(CorruptStoredDataTest, IsReportedAndTheChunkStillCountsAsLoaded) {
    const Corruption& c = GetParam();
    Start();
    // The cast comes first so that the whole product is computed as size_t.
    const std::size_t storedVoxels = static_cast<std::size_t>(c.storedSide) * c.storedSide * c.storedSide;
    std::vector<std::uint16_t> stored(storedVoxels, 0);
    c.fill(stored);
    // No save has run yet in this test, so the world folder may not exist when the file is written
    // by hand.
    ASSERT_TRUE(Files::CreateFolders(Engine::WorldPath));
    WriteBytes(Path("0,0,0,.region"), RegionBytes({{0, EntryBytes(stored)}}));
    generator->bottomBlock = 7;  // a generated chunk would show this layer

    Chunk* chunk = MakeChunk({0, 0, 0});

    // Voxels are written in order until the text fails; the others keep their 0.
    std::vector<std::uint16_t> expected(kVoxels, 0);
    // Values are compared by raw index and not by position: data of another side length is copied
    // in order, not rearranged. That is 3375 values for side 15 and 4096 for side 17.
    std::copy_n(stored.begin(), std::min<std::size_t>(storedVoxels, kVoxels), expected.begin());
    EXPECT_EQ(chunk->VoxelData, expected);
    // Even damaged data counts as loaded, so the generator must not fill the chunk; its layer of 7
    // would break the comparison above.
    EXPECT_TRUE(chunk->VoxelsDone);
    EXPECT_EQ(CountText(log, LogLevel::Error,
                        "Kavelt: Corrupt chunk data for chunk: 0,0,0. Has the data been saved using a different chunk size?"),
              c.reported ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(RegionStore, CorruptStoredDataTest, ::testing::ValuesIn(kCorruptions),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- failed writes ------------------------------------------------------------------------

struct FailedWrite {
    const char* name;
    WriteFailure stage;
    // Without an old file, a failed write must leave no region file at all.
    bool fileExisted;
    // True for a failure while syncing the folder, which comes after the rename: the new content
    // is visible, yet the write still counts as failed and the data must be kept.
    bool newFileInPlace;  // the rename had happened when the write failed
};

const FailedWrite kFailedWrites[] = {
    {"BeforeRenameOverAnOldFile", WriteFailure::BeforeRename, true, false},
    {"WritingTheTemporaryOverAnOldFile", WriteFailure::WritingTemporary, true, false},
    {"BeforeRenameOfANewRegion", WriteFailure::BeforeRename, false, false},
    {"SyncingTheFolder", WriteFailure::SyncingFolder, true, true},
};

class FailedWriteTest : public RegionStoreTest, public ::testing::WithParamInterface<FailedWrite> {};

TEST_P(FailedWriteTest, KeepsTheOldFileAndTheNextSaveWritesTheData) {
    const FailedWrite& f = GetParam();
    Start();
    Chunk* c = MarkedChunk({0, 0, 0}, 10, 3);
    std::string oldFile;
    if (f.fileExisted) {
        ChunkDataFiles::SaveAllChunksInstant();
        oldFile = ReadBytes(Path("0,0,0,.region"));
        ASSERT_EQ(NonEmptyEntries(oldFile), 1);
    }
    c->SetVoxelSimple(11, 4);
    // Encoded now, because the chunk is destroyed before the last comparison.
    const std::string newFile = RegionBytes({{0, EntryBytes(c->VoxelData)}});
    // Drops the messages of the first save, so that the counts below belong to the failing one.
    log.Clear();

    Files::SetFailureInjection(f.stage, ",.region");  // the seed is written
    ChunkDataFiles::SaveAllChunksInstant();
    Files::SetFailureInjection(WriteFailure::None);

    EXPECT_TRUE(HasErrorContaining(log, Path("0,0,0,.region")));
    EXPECT_TRUE(HasErrorContaining(log, "injected failure"));
    EXPECT_EQ(CountText(log, LogLevel::Info, kSavedInstant), 0u);
    EXPECT_EQ(CountText(log, LogLevel::Error, "Kavelt: The world could not be saved completely. (Instant)"), 1u);
    if (f.newFileInPlace)
        EXPECT_EQ(ReadBytes(Path("0,0,0,.region")), newFile);
    else if (f.fileExisted)
        EXPECT_EQ(ReadBytes(Path("0,0,0,.region")), oldFile);
    else
        EXPECT_FALSE(Files::Exists(Path("0,0,0,.region")));  // not even an empty region file
    // Region names begin with a digit or a minus sign and the seed file with a letter, so a
    // leading dot would mark a leftover of the failed write.
    for (const std::string& name : FilesIn(Engine::WorldPath)) EXPECT_NE(name.front(), '.') << name;
    // After a failure the region stays in memory. This is what the next save writes from, since
    // the chunk itself is about to go.
    EXPECT_TRUE(ChunkDataFiles::LoadedRegions.contains("0,0,0"));

    // The chunk leaves without being encoded again: the next save must still have its data.
    Destroy(&c->Object());
    Step();
    log.Clear();
    ChunkDataFiles::SaveAllChunksInstant();
    EXPECT_EQ(ReadBytes(Path("0,0,0,.region")), newFile);
    EXPECT_EQ(CountText(log, LogLevel::Info, kSavedInstant), 1u);
    // Once the write has succeeded, the region no longer has to be kept.
    EXPECT_TRUE(ChunkDataFiles::LoadedRegions.empty());
}

INSTANTIATE_TEST_SUITE_P(RegionStore, FailedWriteTest, ::testing::ValuesIn(kFailedWrites),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- region files that cannot be read -------------------------------------------------------

enum class Unreadable { LinkToAFolder, NoPermission };

class UnreadableRegionTest : public RegionStoreTest, public ::testing::WithParamInterface<Unreadable> {};

TEST_P(UnreadableRegionTest, IsNeverReplacedAndItsChunksStayPending) {
    const Unreadable kind = GetParam();
    // The other kind does not depend on permissions and is still tested for root.
    if (kind == Unreadable::NoPermission && ::geteuid() == 0) GTEST_SKIP() << "root reads files without permission";
    Start();
    const auto a = MarkedChunk({1, 0, 0}, 3, 4)->VoxelData;
    const auto b = MarkedChunk({2, 0, 0}, 5, 6)->VoxelData;
    ChunkDataFiles::SaveAllChunksInstant();
    // The tables must not keep the region, or the save below would not need to read the file.
    LeaveWorld();
    const std::string region = Path("0,0,0,.region");
    const std::string original = ReadBytes(region);
    const std::string aside = folder / "aside.region";
    const std::string linkTarget = folder / "a-folder";
    if (kind == Unreadable::LinkToAFolder) {
        fs::rename(region, aside);
        fs::create_directory(linkTarget);
        // The path exists but leads to a folder, so it cannot be read as a file by any user.
        fs::create_symlink(linkTarget, region);
    } else {
        ::chmod(region.c_str(), 0);
    }

    Chunk* c = MarkedChunk({0, 0, 0}, 7, 8);
    const auto cVoxels = c->VoxelData;
    // Loading the chunk may have logged the unreadable file already; only messages of the save
    // should count.
    log.Clear();
    ChunkDataFiles::SaveAllChunksInstant();

    EXPECT_TRUE(HasErrorContaining(log, "region 0,0,0 could not be read"));
    EXPECT_EQ(CountText(log, LogLevel::Info, kSavedInstant), 0u);
    // The chunk could not be merged into its region, so its data has to wait here for a later
    // save.
    EXPECT_TRUE(ChunkDataFiles::TempChunkData.contains("0,0,0"));
    if (kind == Unreadable::LinkToAFolder) {
        // Writing the region by renaming a new file over it would have replaced the link.
        EXPECT_TRUE(fs::is_symlink(region));
        // Removes the link only, not the folder it points to.
        fs::remove(region);
        fs::rename(aside, region);
    } else {
        ::chmod(region.c_str(), 0644);
        EXPECT_EQ(ReadBytes(region), original);
    }

    // Once the file can be read, the pending chunk is merged with what the file holds.
    Destroy(&c->Object());
    Step();
    ChunkDataFiles::SaveAllChunksInstant();
    // Entries 1 and 2 come from the file and entry 0 from the pending table, as none of the three
    // chunks is loaded any more.
    EXPECT_EQ(ReadBytes(region), RegionBytes({{0, EntryBytes(cVoxels)}, {1, EntryBytes(a)}, {2, EntryBytes(b)}}));
    EXPECT_TRUE(ChunkDataFiles::TempChunkData.empty());
}

INSTANTIATE_TEST_SUITE_P(RegionStore, UnreadableRegionTest,
                         ::testing::Values(Unreadable::LinkToAFolder, Unreadable::NoPermission),
                         [](const auto& info) {
                             return info.param == Unreadable::LinkToAFolder ? "LinkToAFolder" : "NoPermission";
                         });

// ---- a world reopened by a new process ------------------------------------------------------

struct WorldRun {
    // Stays -1 when the command could not be started, so the check for 0 fails in that case too.
    int status = -1;
    std::string output;
    // Stays -1 when the expected line is missing from the output.
    int chunksLoaded = -1;
};

WorldRun RunHeadlessWorld(const std::string& dataFolder) {
    // Standard error is joined to the output so that a failed check can show it. Saving at exit is
    // what leaves the files to compare.
    const std::string command = "KAVELT_ASSETS='" + std::string(KAVELT_ASSETS_DIR) + "' '" + KAVELT_BIN_DIR +
                                "/kavelt' --headless --world W --at 0,40,0 --frames 200 --save-at-exit --data '" +
                                dataFolder + "' 2>&1";
    WorldRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
    // The status also tells how the shell ended; 0 means that the program exited with code 0.
    run.status = ::pclose(pipe);
    std::smatch m;
    if (std::regex_search(run.output, m, std::regex("World \"W\": ([0-9]+) chunks loaded")))
        run.chunksLoaded = std::stoi(m[1]);
    return run;
}

// Leaves out the seed file, which is compared separately. The contents are keyed by file name so
// that two runs can be matched.
std::map<std::string, std::string> RegionFiles(const std::string& worldFolder) {
    std::map<std::string, std::string> files;
    for (const std::string& name : FilesIn(worldFolder))
        if (name.ends_with(",.region")) files[name] = ReadBytes(worldFolder + "/" + name);
    return files;
}

class ReopenedWorldTest : public voxeltest::VoxelWorldFixture {
protected:
    test::TempFolder folder;
};

TEST_F(ReopenedWorldTest, ANewProcessLoadsTheSameVoxelsAndTheyAreTheGeneratedLandscape) {
    ASSERT_TRUE(fs::exists(std::string(KAVELT_BIN_DIR) + "/kavelt")) << "build the kavelt target first";
    const std::string data = folder / "data";
    // The world folder lies beside the data folder, not inside it.
    const std::string world = folder / "Worlds/W";

    const WorldRun first = RunHeadlessWorld(data);
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_GT(first.chunksLoaded, 0) << first.output;
    const auto firstFiles = RegionFiles(world);
    const std::string seedText = ReadBytes(world + "/seed");
    ASSERT_FALSE(firstFiles.empty());

    // Every loaded chunk has its entry.
    int entries = 0;
    for (const auto& [name, bytes] : firstFiles) entries += NonEmptyEntries(bytes);
    EXPECT_EQ(entries, first.chunksLoaded);

    const WorldRun second = RunHeadlessWorld(data);
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_EQ(second.chunksLoaded, first.chunksLoaded);
    EXPECT_EQ(ReadBytes(world + "/seed"), seedText);
    ASSERT_EQ(RegionFiles(world).size(), firstFiles.size());
    // The second run saves what it loaded, so equal bytes show that decoding and encoding again
    // change nothing. A plain comparison keeps binary contents out of the failure message.
    for (const auto& [name, bytes] : RegionFiles(world)) EXPECT_TRUE(bytes == firstFiles.at(name)) << name;

    // Decoded here, every voxel but the trees' is the landscape of the world's seed.
    Engine::ChunkSideLength = S;
    // Has to agree with the side length above. Both are set by hand because no world is started in
    // this test.
    Engine::SquaredSideLength = S * S;
    Engine::WorldSeed = std::stoi(seedText);
    SceneObject* landscape = rt.CreateTemplate("Landscape");
    landscape->AddComponent<Chunk>();
    // The template has no ChunkDataFiles component, so its clones are generated and not loaded.
    landscape->AddComponent<ExampleTerrainGenerator>();
    long long compared = 0, comparedBlocks = 0, trees = 0, mismatches = 0;
    int chunks = 0;
    std::string firstMismatch;
    for (const auto& [name, bytes] : firstFiles) {
        // Cuts off the 8 characters of ",.region", so "0,0,0,.region" becomes "0,0,0".
        const std::optional<Index> region = Index::FromString(name.substr(0, name.size() - 8));
        ASSERT_TRUE(region) << name;
        const std::vector<std::u16string> texts = DecodeRegionFile(bytes, name);
        for (int dz = 0; dz < 10; ++dz)
            for (int dy = 0; dy < 10; ++dy)
                for (int dx = 0; dx < 10; ++dx) {
                    // Covers the 1000 chunks of a region, also for negative ones: region -1 spans
                    // chunks -10 to -1.
                    const Index index(region->x * 10 + dx, region->y * 10 + dy, region->z * 10 + dz);
                    const std::u16string& text = texts[ChunkDataFiles::GetChunkRegionIndex(index)];
                    // An empty entry belongs to a chunk that was never stored.
                    if (text.empty()) continue;
                    std::vector<std::uint16_t> stored(kVoxels, 0xFFFF);
                    ASSERT_FALSE(DecompressData(text, stored, index.ToString()).corrupt) << index.ToString();
                    Chunk* generated = rt.Clone(*landscape, index.ToVector3(), glm::quat(1, 0, 0, 0))->GetComponent<Chunk>();
                    for (int i = 0; i < kVoxels; ++i) {
                        // Only the stored id decides what is skipped. Where the generator alone
                        // has such a block, it still counts as a mismatch.
                        if (stored[i] == 6 || stored[i] == 9) {
                            ++trees;
                            continue;
                        }
                        ++compared;
                        comparedBlocks += stored[i] != 0;
                        // The counter goes up for each difference, but the text is set only by the
                        // first.
                        if (stored[i] != generated->VoxelData[i] && mismatches++ == 0)
                            firstMismatch = index.ToString() + " voxel " + std::to_string(i);
                    }
                    Destroy(&generated->Object());
                    // Destroyed chunks stay in the scene until the next step. Stepping after every
                    // 64 keeps them from piling up over the whole world.
                    if (++chunks % 64 == 0) Step();
                }
    }
    EXPECT_EQ(chunks, first.chunksLoaded);
    EXPECT_EQ(mismatches, 0) << "first at chunk " << firstMismatch;
    // This and the next check make sure that the comparison saw both blocks and empty voxels; on
    // empty data it would pass without proving anything.
    EXPECT_GT(comparedBlocks, 0);
    EXPECT_GT(compared, comparedBlocks);
    // Written to the test report only, as no particular number of tree voxels is required.
    RecordProperty("tree_voxels", std::to_string(trees));
}

}  // namespace
}  // namespace kv
