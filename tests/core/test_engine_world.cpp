// Engine's world services: block lookups, world name and path, the seed file, and the
// conversions between world positions and chunk or voxel addresses.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VoxelWorldFixture.h"

namespace kv {
namespace {

using voxeltest::VoxelWorldFixture;
using EngineWorldTest = VoxelWorldFixture;

// ---- block lookups --------------------------------------------------------------------------

// Blocks 0, 1, an empty entry 2, 3 without a Voxel and 4: five entries.
class BlockLookupTest : public VoxelWorldFixture {
protected:
    // Shapes the table so that every kind of lookup has an id. The size assertion pins id 4 as the
    // last entry and id 5 as the first one past the end; if it fails, gtest skips the test body.
    void SetUp() override {
        AddBlock(4);
        blocks[3] = rt.CreateTemplate("block_3");
        // An entry without a Voxel ends start-up early, but the table is published before that.
        StartWorld();
        ASSERT_EQ(Engine::Blocks.size(), 5u);
    }
};

// The two lookups part ways on a bad id. For {2, 0, false, ...} GetVoxelTemplate still hands back
// block 0, while GetVoxelType returns null, so its callers must be ready for that.
struct LookupCase {
    std::uint16_t id;
    int templateIndex;  // entry GetVoxelTemplate returns
    bool hasType;       // GetVoxelType returns that entry's Voxel (else none)
    // Both lookups must log this same text, each exactly once. An empty string demands that
    // nothing is logged at any level.
    std::string error;  // "" for none
};

class BlockLookup : public BlockLookupTest, public testing::WithParamInterface<LookupCase> {};

TEST_P(BlockLookup, FallsBackToBlockZeroWithItsMessage) {
    const LookupCase& c = GetParam();
    {
        // Each lookup gets a capture in a scope of its own. One capture over both would hold two
        // entries for id 2 and break the size check.
        LogCapture log;
        EXPECT_EQ(Engine::GetVoxelTemplate(c.id), blocks[c.templateIndex]);
        if (c.error.empty()) {
            EXPECT_TRUE(log.Entries().empty());
        } else {
            // Fatal on purpose, because the next line reads entry 0 for its failure text and needs
            // it to exist.
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_TRUE(log.Contains(LogLevel::Error, c.error)) << log.Entries()[0].text;
        }
    }
    {
        LogCapture log;
        Voxel* type = Engine::GetVoxelType(c.id);
        EXPECT_EQ(type, c.hasType ? blocks[c.templateIndex]->GetComponent<Voxel>() : nullptr);
        if (c.error.empty()) {
            EXPECT_TRUE(log.Entries().empty());
        } else {
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_TRUE(log.Contains(LogLevel::Error, c.error)) << log.Entries()[0].text;
        }
    }
}

// 65535 is the only id past the table that resolves to block 0 silently. Its neighbour 65534 shows
// that the exemption is for that one value and not for large ids in general.
INSTANTIATE_TEST_SUITE_P(
    Ids, BlockLookup,
    testing::Values(LookupCase{0, 0, true, ""}, LookupCase{1, 1, true, ""}, LookupCase{4, 4, true, ""},
                    LookupCase{65535, 0, true, ""},  // a voxel in a chunk that is not loaded
                    LookupCase{2, 0, false, "Kavelt: Invalid voxel id: 2"},
                    LookupCase{3, 0, false, "Kavelt: Voxel id 3 does not have the Voxel component attached!"},
                    LookupCase{5, 0, false, "Kavelt: Invalid voxel id: 5"},  // the table's length
                    LookupCase{65534, 0, false, "Kavelt: Invalid voxel id: 65534"}));

TEST_F(EngineWorldTest, VoxelInfoTypeOfAnUnloadedVoxelIsBlockZero) {
    StartWorld();
    Chunk* c = MakeChunk({0, 0, 0});
    // Index -1 leaves the chunk on the left where nothing is linked, so GetVoxel yields 65535. The
    // type lookup must then turn that into block 0 without logging an error.
    VoxelInfo info(Index(-1, 0, 0), c);  // no left neighbour
    EXPECT_EQ(info.GetVoxel(), 65535);
    LogCapture log;
    EXPECT_EQ(info.GetVoxelType(), blocks[0]->GetComponent<Voxel>());
    EXPECT_TRUE(log.Entries().empty());
}

// ---- world name, path and seed --------------------------------------------------------------

class WorldFolderTest : public VoxelWorldFixture {
protected:
    // The folder member is already constructed when this body runs, so its path can be used.
    // Setting the data folder here puts it in place before a test builds a world path or reads a
    // seed.
    WorldFolderTest() { Files::SetDataFolder(folder.Path() + "/data"); }
    std::string Data() const { return folder.Path() + "/data"; }
    // Requires a readable file, since the result is dereferenced directly. Callers use it only
    // after GetSeed or WriteText should have written the file.
    static std::string Read(const std::string& path) { return *Files::ReadText(path).value; }

    test::TempFolder folder;
};

TEST_F(WorldFolderTest, WorldPathLiesBesideTheDataFolder) {
    // A non-zero start value, so that the reset to 0 can be seen.
    Engine::WorldSeed = 77;
    Engine::SetWorldName("Valley");
    EXPECT_EQ(Engine::WorldName, "Valley");
    EXPECT_EQ(Engine::WorldSeed, 0) << "a new world name resets the seed";
    EXPECT_EQ(Engine::WorldPath, Data() + "/../Worlds/Valley/");
    EXPECT_EQ(Engine::SeedFilePath(), Data() + "/../Worlds/Valley/seed");
    Engine::SetWorldName("");
    EXPECT_EQ(Engine::WorldPath, Data() + "/../Worlds//");
}

// SetWorldName is not called here, so WorldPath can only come from start-up. The name must be set
// before StartWorld, which picks it up into lWorldName and builds the path from it.
TEST_F(WorldFolderTest, StartUpTakesTheWorldNameSetBefore) {
    Engine::WorldName = "Hills";  // set directly, as the menus do
    StartWorld();
    EXPECT_EQ(engineObject->GetComponent<Engine>()->lWorldName, "Hills");
    EXPECT_EQ(Engine::WorldPath, Data() + "/../Worlds/Hills/");
}

// Every pass uses a new world name, which resets the seed to 0 and points at a path with no file
// yet, so GetSeed has to draw a seed and store it. Random is seeded with the pass number to keep a
// failure repeatable. Drawn seeds exclude 0, the value that stands for no seed.
TEST_F(WorldFolderTest, GetSeedCreatesASeedFileAndReadsItBack) {
    for (std::uint32_t draw = 0; draw < 20; ++draw) {
        Random::Seed(draw);
        Engine::SetWorldName("World" + std::to_string(draw));
        Engine::GetSeed();
        const int seed = Engine::WorldSeed;
        EXPECT_GE(seed, 1);
        EXPECT_LE(seed, 65534);
        const std::string text = Read(Engine::SeedFilePath());
        EXPECT_EQ(text, std::to_string(seed)) << "decimal, no line end";

        // Reads back with the memory first unset and then holding another seed. In both states the
        // stored value must win.
        Engine::WorldSeed = 0;
        Engine::GetSeed();
        EXPECT_EQ(Engine::WorldSeed, seed);
        Engine::WorldSeed = 4242;
        Engine::GetSeed();
        EXPECT_EQ(Engine::WorldSeed, seed) << "the file's value replaces the one in memory";
    }
}

// The counterpart to the read-back above: with no file present, a non-zero seed in memory is kept
// and stored instead of a new one being drawn.
TEST_F(WorldFolderTest, GetSeedWritesASeedAlreadyInMemory) {
    Engine::SetWorldName("Kept");
    Engine::WorldSeed = 31337;
    Engine::GetSeed();
    EXPECT_EQ(Engine::WorldSeed, 31337);
    EXPECT_EQ(Read(Engine::SeedFilePath()), "31337");
}

// The range 1 to 65534 binds only drawn seeds. A stored seed may be negative or sit at either
// limit of a 32-bit int, and a line end after the digits is accepted without a log entry.
TEST_F(WorldFolderTest, GetSeedReadsNegativeAndLargeSeeds) {
    Engine::SetWorldName("Stored");
    ASSERT_TRUE(Files::CreateFolders(Engine::WorldPath));
    for (const std::string text : {"-42", "2147483647", "-2147483648", "7\n"}) {
        ASSERT_TRUE(Files::WriteText(Engine::SeedFilePath(), text));
        // Cleared so that the value checked below can only have come from the file.
        Engine::WorldSeed = 0;
        LogCapture log;
        Engine::GetSeed();
        EXPECT_EQ(Engine::WorldSeed, std::stoi(text)) << text;
        EXPECT_TRUE(log.Entries().empty()) << text;
    }
}

class BadSeedFile : public WorldFolderTest, public testing::WithParamInterface<std::string> {};

// WorldSeed is cleared before each of the three calls, so equal results show that the seed is
// derived again from the unchanged file and not drawn at random. Each call must also log its own
// error, as the file stays bad.
TEST_P(BadSeedFile, LogsTheFileAndGoesOnWithAStableSeedDerivedFromIt) {
    const std::string content = GetParam();
    Engine::SetWorldName("Broken");
    ASSERT_TRUE(Files::CreateFolders(Engine::WorldPath));
    ASSERT_TRUE(Files::WriteText(Engine::SeedFilePath(), content));

    std::optional<int> first;
    for (int call = 0; call < 3; ++call) {
        Engine::WorldSeed = 0;
        LogCapture log;
        Engine::GetSeed();
        const int seed = Engine::WorldSeed;
        EXPECT_GE(seed, 1);
        EXPECT_LE(seed, 65534);
        if (first) {
            EXPECT_EQ(seed, *first) << "the same content gives the same seed";
        }
        first = seed;
        ASSERT_EQ(log.Count(LogLevel::Error), 1u);
        EXPECT_NE(log.Entries()[0].text.find(Engine::SeedFilePath()), std::string::npos)
            << log.Entries()[0].text;
        // rfind with start position 0 can match only at the beginning, so this checks that the
        // message starts with the prefix.
        EXPECT_EQ(log.Entries()[0].text.rfind("Kavelt: ", 0), 0u);
    }
    EXPECT_EQ(Read(Engine::SeedFilePath()), content) << "the file is left as it was";

    // A generator asking for the seed gets it on its first call and never loops.
    Engine::WorldSeed = 0;
    StartWorld();
    Chunk* c = MakeChunk({0, 0, 0});
    EXPECT_TRUE(c->VoxelsDone);
    EXPECT_EQ(Engine::WorldSeed, *first);
}

// The whole text must be one non-zero int. A lenient parse such as std::stoi would take 12 from
// "12abc" and "12 34", 1 from "1.5" and 0 from "0x10". The eleven-digit values overflow a 32-bit
// int, and "0" is refused because it means no seed.
INSTANTIATE_TEST_SUITE_P(Contents, BadSeedFile,
                         testing::Values("0", "", "  ", "abc", "12abc", "1.5", "99999999999", "-99999999999",
                                         "0x10", "12 34"));

// Distinct seeds cannot be promised for all contents, since the result lies within 1 to 65534 and
// must collide somewhere. These four fixed texts are expected to differ.
TEST_F(WorldFolderTest, DifferentBadContentsUsuallyGiveDifferentSeeds) {
    Engine::SetWorldName("Broken");
    ASSERT_TRUE(Files::CreateFolders(Engine::WorldPath));
    std::vector<int> seeds;
    for (const char* content : {"abc", "abd", "forest", "0"}) {
        ASSERT_TRUE(Files::WriteText(Engine::SeedFilePath(), content));
        Engine::WorldSeed = 0;
        Engine::GetSeed();
        seeds.push_back(Engine::WorldSeed);
    }
    std::sort(seeds.begin(), seeds.end());
    // std::unique drops only adjacent equals, hence the sort before it. It returns the end exactly
    // when no two seeds match.
    EXPECT_EQ(std::unique(seeds.begin(), seeds.end()), seeds.end()) << "the seed depends on the content";
}

// ---- position conversions -------------------------------------------------------------------

struct ChunkIndexCase {
    glm::vec3 position;
    Index expected;
};

class ChunkIndexOfPosition : public VoxelWorldFixture, public testing::WithParamInterface<ChunkIndexCase> {};

// Each axis is rounded to a whole number, then divided by 16 with the fraction dropped. So -31
// gives -1.94 and chunk -1, while -15 to 15 all land in chunk 0, which therefore covers almost
// twice the span of the others.
TEST_P(ChunkIndexOfPosition, RoundsThenTruncatesTowardZero) {
    StartWorld([](Engine& e) { e.lChunkSideLength = 16; });
    EXPECT_EQ(Engine::PositionToChunkIndex(GetParam().position), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    SideSixteen, ChunkIndexOfPosition,
    testing::Values(ChunkIndexCase{{-5, 0, 0}, {0, 0, 0}}, ChunkIndexCase{{-16, 0, 0}, {-1, 0, 0}},
                    ChunkIndexCase{{24, 0, 0}, {1, 0, 0}}, ChunkIndexCase{{-15, 0, 0}, {0, 0, 0}},
                    ChunkIndexCase{{15, 0, 0}, {0, 0, 0}}, ChunkIndexCase{{16, 0, 0}, {1, 0, 0}},
                    ChunkIndexCase{{-31, 0, 0}, {-1, 0, 0}}, ChunkIndexCase{{-32, 0, 0}, {-2, 0, 0}},
                    // halves go to the even neighbour
                    ChunkIndexCase{{15.5f, 0, 0}, {1, 0, 0}}, ChunkIndexCase{{14.5f, 0, 0}, {0, 0, 0}},
                    ChunkIndexCase{{16.5f, 0, 0}, {1, 0, 0}}, ChunkIndexCase{{-15.5f, 0, 0}, {-1, 0, 0}},
                    ChunkIndexCase{{-16.5f, 0, 0}, {-1, 0, 0}}, ChunkIndexCase{{15.6f, 0, 0}, {1, 0, 0}},
                    ChunkIndexCase{{15.4f, 0, 0}, {0, 0, 0}}, ChunkIndexCase{{-0.5f, 0, 0}, {0, 0, 0}},
                    // every axis alike
                    ChunkIndexCase{{0, -16, 0}, {0, -1, 0}}, ChunkIndexCase{{0, 0, 24}, {0, 0, 1}},
                    ChunkIndexCase{{33, -40, 47.5f}, {2, -2, 3}}));

TEST_F(EngineWorldTest, HalvesRoundToEvenBeforeTheDivision) {
    // With an odd side a half can decide the chunk: 4.5 rounds to 4 (chunk 0), not to 5 (chunk 1).
    StartWorld([](Engine& e) { e.lChunkSideLength = 5; });
    EXPECT_EQ(Engine::PositionToChunkIndex({4.5f, -4.5f, 5.5f}), Index(0, 0, 1));
    // 9.5 rounds up to 10 and gives chunk 2, where dropping the half would give 9 and chunk 1.
    // Below, 14.5 rounds down to 14 and chunk 2, where rounding up would give 15 and chunk 3.
    EXPECT_EQ(Engine::PositionToChunkIndex({9.5f, -9.5f, 3.5f}), Index(2, -2, 0));
    EXPECT_EQ(Engine::PositionToChunkIndex({14.5f, -5.5f, -0.5f}), Index(2, -1, 0));
}

// The scale goes on the template before StartWorld, which publishes it as ChunkScale. The order of
// steps matters at 31: scaling first gives 15.5, then 16 and chunk 1, whereas rounding 31 first
// would leave 15.5 and chunk 0.
TEST_F(EngineWorldTest, ChunkIndexDividesByTheChunkScaleFirst) {
    chunkTemplate->transform().SetLocalScale({2, 0.5f, 1});
    StartWorld([](Engine& e) { e.lChunkSideLength = 16; });
    EXPECT_EQ(Engine::ChunkScale, glm::vec3(2, 0.5f, 1));
    EXPECT_EQ(Engine::PositionToChunkIndex({40, 0, 0}), Index(1, 0, 0));   // 20 / 16
    EXPECT_EQ(Engine::PositionToChunkIndex({31, 0, 0}), Index(1, 0, 0));   // 15.5 rounds to 16
    EXPECT_EQ(Engine::PositionToChunkIndex({29, 0, 0}), Index(0, 0, 0));   // 14.5 rounds to 14
    EXPECT_EQ(Engine::PositionToChunkIndex({0, 8, 0}), Index(0, 1, 0));    // 16 / 16
    EXPECT_EQ(Engine::PositionToChunkIndex({0, -7.9f, 0}), Index(0, -1, 0));  // -15.8 rounds to -16
    EXPECT_EQ(Engine::PositionToChunkIndex({0, -7.7f, 0}), Index(0, 0, 0));   // -15.4 rounds to -15
}

class PositionLookupTest : public VoxelWorldFixture {
protected:
    void SetUp() override { StartWorld([](Engine& e) { e.lChunkSideLength = 16; }); }
};

TEST_F(PositionLookupTest, PositionToChunkFindsOnlyRegisteredChunks) {
    EXPECT_EQ(Engine::PositionToChunk({3, 3, 3}), nullptr);
    Chunk* origin = MakeChunk({0, 0, 0});
    Chunk* right = MakeChunk({1, 0, 0});
    EXPECT_EQ(Engine::PositionToChunk({3, 3, 3}), &origin->Object());
    EXPECT_EQ(Engine::PositionToChunk({-5, 3, 3}), &origin->Object()) << "truncation: still chunk 0";
    EXPECT_EQ(Engine::PositionToChunk({20, 3, 3}), &right->Object());
    EXPECT_EQ(Engine::PositionToChunk({-20, 3, 3}), nullptr);
}

// The index is relative to the chunk found: 20.2 lies in chunk 1, whose origin is at 16, so it
// becomes 4. With no chunk registered at the position the result is empty.
TEST_F(PositionLookupTest, PositionToVoxelInfoAddressesTheVoxelInItsChunk) {
    EXPECT_FALSE(Engine::PositionToVoxelInfo({3, 4, 5}).has_value());
    Chunk* origin = MakeChunk({0, 0, 0});
    Chunk* right = MakeChunk({1, 0, 0});

    std::optional<VoxelInfo> a = Engine::PositionToVoxelInfo({3, 4.4f, 5});
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->chunk, origin);
    EXPECT_EQ(a->index, Index(3, 4, 5));
    EXPECT_FALSE(a->adjacentIndex.has_value());

    std::optional<VoxelInfo> b = Engine::PositionToVoxelInfo({20.2f, 1, 2});
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->chunk, right);
    EXPECT_EQ(b->index, Index(4, 1, 2));

    // Below zero the index lies outside chunk 0 and reaches the voxel through the links.
    Chunk* left = MakeChunk({-1, 0, 0});
    // The link is needed because -5 truncates to chunk 0 even though chunk -1 exists. Reading
    // index -5 steps through this link to x = -5 + 16 = 11 in the left chunk, the voxel set below.
    origin->NeighborChunks[static_cast<int>(Direction::left)] = left;
    left->SetVoxelSimple(11, 0, 0, 3);
    std::optional<VoxelInfo> c = Engine::PositionToVoxelInfo({-5, 0, 0});
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->chunk, origin);
    EXPECT_EQ(c->index, Index(-5, 0, 0));
    EXPECT_EQ(c->GetVoxel(), 3);
}

// The position is chunk index times 16 plus voxel index: (1, 1, 2) with (4, 1, 2) gives (20, 17,
// 34). An index outside the chunk is simply added, so x = -1 gives 16 - 1 = 15.
TEST_F(PositionLookupTest, VoxelInfoToPositionIsTheVoxelCentre) {
    Chunk* c = MakeChunk({1, 1, 2});
    EXPECT_EQ(Engine::VoxelInfoToPosition(VoxelInfo(Index(4, 1, 2), c)), glm::vec3(20, 17, 34));
    EXPECT_EQ(Engine::VoxelInfoToPosition(VoxelInfo(Index(-1, 0, 16), c)), glm::vec3(15, 16, 48));
    // And back.
    std::optional<VoxelInfo> back = Engine::PositionToVoxelInfo({20, 17, 34});
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->index, Index(4, 1, 2));
}

// The scale applies to both the chunk's origin and the offset inside it: x is 1 * 16 * 2 + 1 * 2 =
// 34.
TEST_F(EngineWorldTest, VoxelInfoToPositionFollowsTheChunkScale) {
    chunkTemplate->transform().SetLocalScale({2, 2, 2});
    StartWorld([](Engine& e) { e.lChunkSideLength = 16; });
    Chunk* c = MakeChunk({1, 0, 0});
    EXPECT_EQ(c->transform().position(), glm::vec3(32, 0, 0));
    EXPECT_EQ(Engine::VoxelInfoToPosition(VoxelInfo(Index(1, 1, 1), c)), glm::vec3(34, 2, 2));
}

}  // namespace
}  // namespace kv
