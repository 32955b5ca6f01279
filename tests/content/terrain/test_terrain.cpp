// Terrain generators: the landscape, its seed, trees and their write order, the flat generator,
// and the column-wise generators against the voxel-by-voxel pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "content/terrain/ExampleTerrainGenerator.h"
#include "content/terrain/ExampleTerrainGeneratorWithTrees.h"
#include "content/terrain/FlatTerrainGenerator.h"
#include "content/terrain/NoiseLandscape.h"
#include "core/Chunk.h"
#include "core/ChunkManager.h"
#include "core/Engine.h"
#include "platform/Files.h"
#include "platform/Random.h"
#include "platform/Runtime.h"
#include "tests/content/terrain/ReferenceTerrain.h"
#include "tests/support/TempFolder.h"

namespace kv {
namespace {

using Voxels = std::vector<std::uint16_t>;
using Trees = ExampleTerrainGeneratorWithTrees;

// Each test clones a chunk from a template that carries a generator, copies the voxels the chunk
// was created with, and holds them against bounds, hand-written expectations or the same chunk
// filled by the slow reference pass. World seed, chunk side and scale are static Engine values, so
// the fixture sets them before a test and puts them back afterwards. With trees the random source
// is shared state too: both passes must start from the same seed, and the next number drawn shows
// whether they used equally many. Made-up columns replace the noise where the write order of trees
// and terrain has to show.
constexpr glm::quat kNoRotation(1, 0, 0, 0);

// Position of a voxel in Chunk::VoxelData: x runs fastest, then y, then z. At side 16 the voxel
// (1, 2, 3) is at 1 + 2·16 + 3·256 = 801.
std::size_t Raw(int x, int y, int z, int side) {
    return static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * side + static_cast<std::size_t>(z) * side * side;
}

bool IsTreeBlock(std::uint16_t id) { return id == Trees::kTrunkBlock || id == Trees::kLeavesBlock; }

int CountTreeBlocks(const Voxels& v) {
    return static_cast<int>(std::count_if(v.begin(), v.end(), IsTreeBlock));
}

class TerrainTest : public testing::Test {
protected:
    void SetUp() override {
        // The list is filled by position, so its order must be that of the members of Saved. Side
        // and seed are both int and the two switches both bool, so a swap there would compile and
        // restore the wrong values.
        saved_ = {Engine::ChunkSideLength, Engine::WorldSeed, Engine::SaveVoxelData, Engine::EnableMultiplayer,
                  Engine::ChunkScale, Engine::WorldPath};
        Engine::ChunkSideLength = 16;
        Engine::ChunkScale = {1, 1, 1};
        // Saving and multiplayer are off so that a chunk's voxels come from its generator, not
        // from storage or a server.
        Engine::SaveVoxelData = false;
        Engine::EnableMultiplayer = false;
        // Must not be zero: a generator that finds zero here goes to the seed file for its seed.
        Engine::WorldSeed = 1234;
        ChunkManager::Chunks.clear();
    }
    void TearDown() override {
        // The registry is static and would keep pointing at chunks of this test's runtime, which
        // is destroyed with the fixture after this method.
        ChunkManager::Chunks.clear();
        Engine::ChunkSideLength = saved_.side;
        Engine::WorldSeed = saved_.seed;
        Engine::SaveVoxelData = saved_.save;
        Engine::EnableMultiplayer = saved_.multiplayer;
        Engine::ChunkScale = saved_.scale;
        Engine::WorldPath = saved_.worldPath;
    }

    template <class Generator>
    SceneObject* Template(glm::vec3 scale = {1, 1, 1}) {
        SceneObject* t = rt.CreateTemplate("Chunk");
        t->AddComponent<Chunk>();
        t->AddComponent<Generator>();
        t->transform().SetLocalScale(scale);
        return t;
    }

    // The object is placed at the chunk index, not at a world position: creation reads the index
    // from the position and then moves the chunk. With saving and multiplayer off the generator
    // runs during creation, so the voxels are complete on return.
    Chunk* Spawn(const SceneObject& tmpl, Index at, glm::quat rotation = kNoRotation) {
        SceneObject* o = rt.Clone(tmpl, glm::vec3(at.x, at.y, at.z), rotation);
        return o->GetComponent<Chunk>();
    }

    // The voxels a new chunk at `at` is created with; the chunk is destroyed again.
    Voxels Generate(const SceneObject& tmpl, Index at, glm::quat rotation = kNoRotation) {
        Chunk* c = Spawn(tmpl, at, rotation);
        // A copy, taken before the chunk is destroyed, so the result does not depend on the
        // chunk's life.
        Voxels v = c->VoxelData;
        rt.Destroy(&c->Object());
        return v;
    }

    // The reference pass over a chunk like the one Generate makes; with trees, the random source is
    // seeded with randomSeed once the chunk's own generation is done.
    Voxels Reference(const SceneObject& tmpl, Index at, bool trees, glm::quat rotation = kNoRotation,
                   std::uint32_t randomSeed = 0) {
        // Cloning the same template gives the pass the same index, scale and rotation, which
        // decide the noise coordinates. The clone has been filled by its own generator, and the
        // pass writes no zeros, so without the clearing old blocks would stay in the air.
        Chunk* c = Spawn(tmpl, at, rotation);
        c->ClearVoxelData();
        if (trees) Random::Seed(randomSeed);
        reference::Landscape(*c, Engine::WorldSeed, trees);
        Voxels v = c->VoxelData;
        rt.Destroy(&c->Object());
        return v;
    }

    struct Saved {
        int side;
        int seed;
        bool save;
        bool multiplayer;
        glm::vec3 scale;
        std::string worldPath;
    } saved_{};
    Runtime rt;
};

// ---- the landscape ----------------------------------------------------------------------------

TEST_F(TerrainTest, ChunksAboveTheLandscapeAreEmptyAndChunksBelowAreAllGround) {
    struct Case {
        const char* generator;
        SceneObject* tmpl;
    };
    const Case generators[] = {{"plain", Template<ExampleTerrainGenerator>()},
                               {"with trees", Template<Trees>()}};
    for (const Case& g : generators)
        for (int seed : {1, 1234, 65534, -40000}) {
            Engine::WorldSeed = seed;
            // World heights 80 … 95 lie above every surface (at most 70), -32 … -17 below every one.
            Chunk* above = Spawn(*g.tmpl, {3, 5, -2});
            Chunk* below = Spawn(*g.tmpl, {3, -2, -2});
            SCOPED_TRACE(std::string(g.generator) + ", seed " + std::to_string(seed));
            EXPECT_TRUE(std::all_of(above->VoxelData.begin(), above->VoxelData.end(), [](auto v) { return v == 0; }));
            EXPECT_TRUE(above->Empty);
            EXPECT_TRUE(above->VoxelsDone);
            EXPECT_TRUE(std::all_of(below->VoxelData.begin(), below->VoxelData.end(), [](auto v) { return v == 1; }));
            EXPECT_FALSE(below->Empty);
            EXPECT_TRUE(below->VoxelsDone);
            rt.Destroy(&above->Object());
            rt.Destroy(&below->Object());
        }
}

// With h at 70.1 and t at 0 the topmost solid height is 70; with h at 0 and t at 9.1 it is -10,
// the first whole number below -9.1. These are the bounds tested at the end.
TEST_F(TerrainTest, EveryColumnHasOneSurfaceVoxelBetweenMinus10And70) {
    SceneObject* tmpl = Template<ExampleTerrainGenerator>();
    const int side = Engine::ChunkSideLength;
    int lowest = 1000, highest = -1000, columns = 0;
    for (int seed : {7, 1234, 30000, 65534, -5000})
        for (int cx = -2; cx <= 1; ++cx)
            for (int cz = -2; cz <= 1; ++cz) {
                Engine::WorldSeed = seed;
                // World heights -16 … 79 hold every surface voxel.
                std::vector<Voxels> stack;
                for (int cy = -1; cy <= 4; ++cy) stack.push_back(Generate(*tmpl, {cx, cy, cz}));
                for (int x = 0; x < side; ++x)
                    for (int z = 0; z < side; ++z) {
                        std::vector<int> column;  // ids from world height -16 up
                        for (const Voxels& chunk : stack)
                            for (int y = 0; y < side; ++y) column.push_back(chunk[Raw(x, y, z, side)]);
                        const auto top = std::find(column.begin(), column.end(), 2);
                        // A fatal assertion, because top + 1 below must not be formed from the end
                        // iterator.
                        ASSERT_NE(top, column.end()) << "seed " << seed << " column " << cx * side + x << ","
                                                     << cz * side + z;
                        ASSERT_TRUE(std::all_of(column.begin(), top, [](int id) { return id == 1; }));
                        ASSERT_TRUE(std::all_of(top + 1, column.end(), [](int id) { return id == 0; }));
                        // Element 0 of the column is world height -16, so a surface voxel at
                        // element 50 lies at height 34.
                        const int height = static_cast<int>(top - column.begin()) - side;
                        lowest = std::min(lowest, height);
                        highest = std::max(highest, height);
                        ++columns;
                    }
            }
    // Five seeds, 4 × 4 chunk columns and 16 × 16 voxel columns in each make 20480.
    EXPECT_EQ(columns, 5 * 16 * 256);
    EXPECT_GE(lowest, -10);
    EXPECT_LE(highest, 70);
    EXPECT_LT(lowest, highest - 10) << "the sample spans real relief";
}

TEST_F(TerrainTest, TheSeedShiftsTheLandscapeAndRegeneratingRepeatsIt) {
    SceneObject* tmpl = Template<ExampleTerrainGenerator>();
    // These chunks cover heights 16 to 47. A chunk wholly in the air or wholly in the ground would
    // be the same for both seeds, and the last comparison would fail.
    for (Index at : {Index(0, 1, 0), Index(0, 2, 0), Index(-3, 2, 5)}) {
        Engine::WorldSeed = 1234;
        const Voxels first = Generate(*tmpl, at);
        const Voxels again = Generate(*tmpl, at);
        Engine::WorldSeed = 5678;
        const Voxels other = Generate(*tmpl, at);
        EXPECT_EQ(first, again) << "same world, same chunk " << at.ToString();
        EXPECT_NE(first, other) << "another seed, chunk " << at.ToString();
    }
}

// The plain generator gives the ground that both tree runs are held against. A tree may replace
// ground as well as air, but a voxel that is not a tree block must keep its ground id.
TEST_F(TerrainTest, RegeneratingWithTreesChangesOnlyTreeBlocks) {
    SceneObject* plain = Template<ExampleTerrainGenerator>();
    SceneObject* trees = Template<Trees>();
    int differing = 0;
    for (int cx = -4; cx < 4; ++cx) {
        const Index at(cx, 2, 1);
        const Voxels ground = Generate(*plain, at);
        Random::Seed(static_cast<std::uint32_t>(100 + cx));
        const Voxels a = Generate(*trees, at);
        Random::Seed(static_cast<std::uint32_t>(900 + cx));
        const Voxels b = Generate(*trees, at);
        for (std::size_t i = 0; i < ground.size(); ++i) {
            ASSERT_TRUE(a[i] == ground[i] || IsTreeBlock(a[i])) << "voxel " << i;
            ASSERT_TRUE(b[i] == ground[i] || IsTreeBlock(b[i])) << "voxel " << i;
        }
        // Counts the chunks in which the two random seeds gave different voxels. Equal chunks are
        // allowed, since a chunk may have no tree at all.
        differing += a != b;
    }
    EXPECT_GT(differing, 0) << "other random numbers give other trees";
}

TEST_F(TerrainTest, InitializeGeneratorAsksForTheSeedUntilItIsNotZero) {
    test::TempFolder folder;
    Engine::WorldPath = folder.Path() + "/";
    SceneObject* tmpl = Template<ExampleTerrainGenerator>();

    // No seed file: one is created and used.
    Engine::WorldSeed = 0;
    // The world seed is zero, so creation has to find one. It leaves the seed in three places that
    // must agree: the component, the Engine value and the file, where it is plain decimal text.
    Chunk* made = Spawn(*tmpl, {0, 2, 0});
    const int created = made->Object().GetComponent<ExampleTerrainGenerator>()->seed;
    EXPECT_NE(created, 0);
    EXPECT_EQ(created, Engine::WorldSeed);
    FileResult<std::string> text = Files::ReadText(Engine::SeedFilePath());
    ASSERT_TRUE(text.ok()) << text.error;
    EXPECT_EQ(*text.value, std::to_string(created));
    const Voxels withCreated = made->VoxelData;
    EXPECT_EQ(withCreated, Reference(*tmpl, {0, 2, 0}, false)) << "the pass ran with the created seed";

    // A seed file that exists is read.
    ASSERT_TRUE(Files::WriteText(Engine::SeedFilePath(), "4321").ok());
    // Back to zero, or the generator would keep the seed from the first half and not read the
    // file.
    Engine::WorldSeed = 0;
    Chunk* read = Spawn(*tmpl, {0, 2, 0});
    EXPECT_EQ(read->Object().GetComponent<ExampleTerrainGenerator>()->seed, 4321);
    EXPECT_EQ(Engine::WorldSeed, 4321);
    EXPECT_EQ(read->VoxelData, Reference(*tmpl, {0, 2, 0}, false));
}

// Nothing is written, yet VoxelsDone must be set: a chunk without it holds up its own queuing and
// that of the chunks linked to it.
TEST_F(TerrainTest, FlatTerrainGeneratorLeavesTheChunkEmpty) {
    SceneObject* tmpl = Template<FlatTerrainGenerator>();
    for (int cy : {-3, -1, 0, 1, 4}) {
        Chunk* c = Spawn(*tmpl, {2, cy, -1});
        EXPECT_TRUE(std::all_of(c->VoxelData.begin(), c->VoxelData.end(), [](auto v) { return v == 0; })) << cy;
        EXPECT_TRUE(c->Empty) << cy;
        EXPECT_TRUE(c->VoxelsDone) << cy;
        EXPECT_EQ(c->Object().GetComponent<FlatTerrainGenerator>()->seed, Engine::WorldSeed);
        rt.Destroy(&c->Object());
    }
}

// ---- trees ------------------------------------------------------------------------------------

TEST_F(TerrainTest, TreeCanFitOnlyWhereTheWholeTreeStaysInside) {
    // A root at y has its top leaf at y + 5, so at side 16 y = 10 still fits (15 < 16) and y = 11
    // does not. Leaves need one voxel on each side, hence 1 to 14 for x and z. The rule has no
    // lower limit for y, as the case with y = -1 records.
    Trees* gen = Spawn(*Template<Trees>(), {0, 6, 0})->Object().GetComponent<Trees>();
    struct Case {
        int x, y, z;
        bool fits;
    };
    const Case cases[] = {{1, 0, 1, true},   {14, 10, 14, true}, {7, 5, 7, true},    {0, 5, 7, false},
                          {15, 5, 7, false}, {7, 5, 0, false},   {7, 5, 15, false},  {7, 11, 7, false},
                          {14, 11, 14, false}, {1, -1, 1, true}, {-1, 3, 3, false}, {3, 3, 16, false}};
    for (const Case& c : cases)
        EXPECT_EQ(gen->TreeCanFit(c.x, c.y, c.z), c.fits) << c.x << "," << c.y << "," << c.z;
}

// Chunk index 6 starts at height 96, above the landscape, so each block found comes from AddTree.
// The y passed is that of the lowest trunk block, not of the root: trunk at 3 to 6, rings of eight
// leaves at 5 and 6, one leaf at 7, which is 4 + 16 + 1 = 21.
TEST_F(TerrainTest, AddTreeWritesTwentyOneBlocksInAThreeByFiveByThreeBox) {
    Chunk* c = Spawn(*Template<Trees>(), {0, 6, 0});
    ASSERT_TRUE(c->Empty);
    c->Object().GetComponent<Trees>()->AddTree(5, 3, 7);
    int blocks = 0;
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y)
            for (int z = 0; z < 16; ++z) {
                const std::uint16_t id = c->GetVoxelSimple(x, y, z);
                const bool inBox = x >= 4 && x <= 6 && y >= 3 && y <= 7 && z >= 6 && z <= 8;
                const bool centre = x == 5 && z == 7;
                std::uint16_t expected = 0;
                if (inBox && centre) expected = y <= 6 ? 6 : 9;
                else if (inBox && (y == 5 || y == 6)) expected = 9;
                EXPECT_EQ(id, expected) << x << "," << y << "," << z;
                blocks += id != 0;
            }
    EXPECT_EQ(blocks, 21);
    EXPECT_FALSE(c->FlaggedToUpdate) << "the top leaf is written without a mesh update";
}

TEST_F(TerrainTest, GeneratedTreesStandOnTheSurfaceInsideTheChunk) {
    SceneObject* plain = Template<ExampleTerrainGenerator>();
    SceneObject* trees = Template<Trees>();
    const int side = Engine::ChunkSideLength;
    int found = 0, whole = 0;
    // Seeded once for the whole run: the chunks draw one after another from a single sequence,
    // which keeps the counts at the end repeatable.
    Random::Seed(77);
    for (int seed : {1234, 999})
        for (int cx = -4; cx < 4; ++cx)
            for (int cz = -4; cz < 4; ++cz)
                for (int cy = 1; cy <= 3; ++cy) {
                    Engine::WorldSeed = seed;
                    const Voxels ground = Generate(*plain, {cx, cy, cz});
                    const Voxels v = Generate(*trees, {cx, cy, cz});
                    std::vector<Index> roots;
                    // A trunk block without a trunk block under it is the foot of a tree, and the
                    // voxel below it is the root. The scan starts at y = 1 so that y - 1 stays in
                    // the chunk.
                    for (int x = 0; x < side; ++x)
                        for (int y = 1; y < side; ++y)
                            for (int z = 0; z < side; ++z)
                                if (v[Raw(x, y, z, side)] == 6 && v[Raw(x, y - 1, z, side)] != 6)
                                    roots.emplace_back(x, y - 1, z);
                    for (const Index& r : roots) {
                        ++found;
                        EXPECT_TRUE(r.x >= 1 && r.x <= side - 2 && r.z >= 1 && r.z <= side - 2 && r.y + 5 < side)
                            << "root " << r.ToString() << " does not keep the tree inside";
                        EXPECT_EQ(ground[Raw(r.x, r.y, r.z, side)], 2) << "roots only on a surface voxel";
                        // A tree with no other tree and no terrain in its box is exactly the 21 blocks.
                        const bool alone = std::none_of(roots.begin(), roots.end(), [&](const Index& o) {
                            // Leaves reach one voxel out, so trees whose roots are at most 2 apart
                            // in both x and z may share voxels: roots at x = 5 and x = 7 both
                            // reach x = 6. Height is ignored, which at worst leaves out a tree
                            // that was whole.
                            return !(o == r) && std::abs(o.x - r.x) <= 2 && std::abs(o.z - r.z) <= 2;
                        });
                        int inBox = 0, terrainInBox = 0;
                        for (int x = r.x - 1; x <= r.x + 1; ++x)
                            for (int y = r.y + 1; y <= r.y + 5; ++y)
                                for (int z = r.z - 1; z <= r.z + 1; ++z) {
                                    inBox += IsTreeBlock(v[Raw(x, y, z, side)]);
                                    terrainInBox += ground[Raw(x, y, z, side)] != 0;
                                }
                        if (alone && terrainInBox == 0) {
                            ++whole;
                            EXPECT_EQ(inBox, 21) << "tree at " << r.ToString();
                        }
                    }
                    int treeBlocks = 0;
                    for (int x = 0; x < side; ++x)
                        for (int y = 0; y < side; ++y)
                            for (int z = 0; z < side; ++z) {
                                const bool outerRing = x == 0 || x == side - 1 || z == 0 || z == side - 1;
                                if (v[Raw(x, y, z, side)] == 6) {
                                    EXPECT_FALSE(outerRing) << "no trunk in the outer ring";
                                    EXPECT_GE(y, 1) << "a trunk stands on a surface voxel";
                                }
                                treeBlocks += IsTreeBlock(v[Raw(x, y, z, side)]);
                            }
                    // A tree writes 21 blocks, and sharing voxels or being overwritten by terrain
                    // can only lower the total.
                    EXPECT_LE(treeBlocks, 21 * static_cast<int>(roots.size()));
                }
    EXPECT_GT(found, 50);
    EXPECT_GT(whole, 20);
}

// Even a root at y = 0 needs 0 + 5 < side, so 6 is the smallest side that holds a tree. The fit is
// tested before a number is drawn, so at smaller sides the random source has to stay where it was.
TEST_F(TerrainTest, BelowSideSixNoTreeGrowsAndNoNumberIsDrawn) {
    SceneObject* tmpl = Template<Trees>();
    for (int side : {1, 3, 5}) {
        Engine::ChunkSideLength = side;
        Random::Seed(5);
        const float firstDraw = Random::Value();
        Random::Seed(5);
        int solid = 0;
        // The inner loop reaches the chunk that holds height 70: index 70 at side 1, index 23 (69
        // to 71) at side 3 and index 14 (70 to 74) at side 5.
        for (int cx = -8; cx < 8; ++cx)
            for (int cy = 0; cy <= 70 / side; ++cy) {
                const Voxels v = Generate(*tmpl, {cx, cy, 3});
                EXPECT_EQ(CountTreeBlocks(v), 0) << "side " << side;
                solid += static_cast<int>(std::count(v.begin(), v.end(), 2));
            }
        EXPECT_GT(solid, 0) << "side " << side << ": the sample crosses the surface";
        EXPECT_EQ(Random::Value(), firstDraw) << "side " << side << ": the random source was not touched";
    }
}

// Steep made-up columns let terrain reach into trees, which the noise landscape is too gentle for.
class SteepColumns {
public:
    // A height of 5 gives id 1 at y = 0 to 3 and id 2 at y = 4. A height of 0 gives an empty
    // column, where the max keeps ground from becoming -1.
    SteepColumns(int side, std::uint32_t seed) : side_(side) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> height(0, side);
        for (int i = 0; i < side * side; ++i) {
            const int top = height(rng);
            surface.push_back(static_cast<std::int16_t>(top));
            ground.push_back(static_cast<std::int16_t>(std::max(top - 1, 0)));
        }
    }
    SteepColumns(int side, std::vector<std::int16_t> g, std::vector<std::int16_t> s)
        : ground(std::move(g)), surface(std::move(s)), side_(side) {}

    NoiseLandscape Landscape() const {
        NoiseLandscape l;
        l.SetColumns(side_, ground, surface);
        return l;
    }

    // The pass in its own order over these columns, trees planted as they are met.
    void ReferencePass(Chunk& chunk) const {
        // The loop order decides which random number goes to which root and what overwrites what,
        // so it must stay x, y, z. TreeCanFit stands before Random::Value so that a surface voxel
        // with no room for a tree draws nothing.
        for (int x = 0; x < side_; ++x)
            for (int y = 0; y < side_; ++y)
                for (int z = 0; z < side_; ++z) {
                    const int i = x + z * side_;
                    const bool top = y < surface[i];
                    if (top) chunk.SetVoxelSimple(x, y, z, 2);
                    if (y < ground[i]) chunk.SetVoxelSimple(x, y, z, 1);
                    else if (top && reference::TreeCanFit(x, y, z) && Random::Value() < 0.01f)
                        reference::AddTree(chunk, x, y + 1, z);
                }
    }

    // One entry per column, at x + z * side. Voxels below ground get id 1, those from there up to
    // but not including surface get id 2.
    std::vector<std::int16_t> ground, surface;

private:
    int side_;
};

TEST_F(TerrainTest, TerrainWrittenLaterOverwritesTreesAndTerrainWrittenEarlierDoesNot) {
    // One possible root at (7, 2, 7); every other column is solid up to y = 14, so its surface
    // voxel (y = 15) is too high for a tree.
    const int side = 16, x0 = 7, z0 = 7, ys = 2;
    std::vector<std::int16_t> ground(side * side, 15), surface(side * side, 16);
    // The entries are counts, so 2 and 3 give the ids 1, 1, 2 for y = 0 to 2: the root is at y = 2
    // and the trunk starts at y = 3.
    ground[x0 + z0 * side] = ys;
    surface[x0 + z0 * side] = ys + 1;
    const SteepColumns columns(side, ground, surface);
    std::uint32_t draw = 0;
    // No other surface voxel has room for a tree, so the pass draws a single number. The search
    // finds a seed whose first number plants the tree.
    for (;; ++draw) {
        Random::Seed(draw);
        if (Random::Value() < 0.01f) break;
    }

    Chunk* c = Spawn(*Template<Trees>(), {0, 6, 0});
    Random::Seed(draw);
    c->Object().GetComponent<Trees>()->Generate(columns.Landscape());
    // The root is met at x = 7, y = 2. The slice x = 6 is finished by then, so leaves replace its
    // terrain. At x = 8, and beside the trunk at x = 7, terrain above y = 2 comes later and
    // replaces the leaves. The centre column has no terrain up there, so trunk and top leaf stay.
    for (int x = x0 - 1; x <= x0 + 1; ++x)
        for (int y = ys + 1; y <= ys + 5; ++y)
            for (int z = z0 - 1; z <= z0 + 1; ++z) {
                const bool centre = x == x0 && z == z0;
                const bool ring = y == ys + 3 || y == ys + 4;
                std::uint16_t expected = 1;  // terrain, also where no tree block is
                if (centre) expected = y <= ys + 4 ? 6 : 9;
                else if (ring && x == x0 - 1) expected = 9;  // visited before the root: the tree stays
                EXPECT_EQ(c->GetVoxelSimple(x, y, z), expected) << x << "," << y << "," << z;
            }

    // Each pass starts from an empty chunk, since blocks left by the one before could hide a block
    // that the next fails to write.
    c->ClearVoxelData();
    Random::Seed(draw);
    columns.ReferencePass(*c);
    const Voxels referenceResult = c->VoxelData;
    c->ClearVoxelData();
    Random::Seed(draw);
    c->Object().GetComponent<Trees>()->Generate(columns.Landscape());
    EXPECT_EQ(c->VoxelData, referenceResult);
}

TEST_F(TerrainTest, TreesOnSteepColumnsMatchThePassOrder) {
    Chunk* c = Spawn(*Template<Trees>(), {0, 6, 0});
    Trees* gen = c->Object().GetComponent<Trees>();
    int orderMattered = 0;
    for (std::uint32_t k = 0; k < 300; ++k) {
        const SteepColumns columns(16, k);
        const NoiseLandscape landscape = columns.Landscape();
        c->ClearVoxelData();
        Random::Seed(k);
        columns.ReferencePass(*c);
        const Voxels expected = c->VoxelData;
        // Drawn before the source is seeded again: it follows the last number the reference used,
        // and the generator must leave the source at the same point.
        const float nextExpected = Random::Value();

        c->ClearVoxelData();
        Random::Seed(k);
        gen->Generate(landscape);
        ASSERT_EQ(c->VoxelData, expected) << "columns " << k;
        ASSERT_EQ(Random::Value(), nextExpected) << "the same number of draws, columns " << k;

        // Trees planted over the finished terrain: differs wherever the write order matters.
        c->ClearVoxelData();
        Random::Seed(k);
        // The same loop order and conditions give the same numbers to the same roots, so this
        // variant plants the same trees and differs just in writing them after the terrain.
        // Without such differences the comparison above could not tell the two orders apart.
        landscape.Fill(*c);
        for (int x = 0; x < 16; ++x)
            for (int y = 0; y < 16; ++y)
                for (int z = 0; z < 16; ++z)
                    if (landscape.IsSurfaceVoxel(x, y, z) && reference::TreeCanFit(x, y, z) && Random::Value() < 0.01f)
                        reference::AddTree(*c, x, y + 1, z);
        orderMattered += c->VoxelData != expected;
    }
    EXPECT_GT(orderMattered, 20) << "the columns made terrain reach into trees";
}

// ---- the column-wise pass against the voxel-by-voxel one --------------------------------------

struct PlacementCase {
    // Also becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    int side;
    glm::vec3 scale;
    glm::quat rotation;
};

// gtest finds this function by argument-dependent lookup and prints the name instead of the bytes
// of the struct.
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class TerrainPlacementTest : public TerrainTest, public testing::WithParamInterface<PlacementCase> {};

TEST_P(TerrainPlacementTest, GeneratorsMatchTheVoxelByVoxelPass) {
    const PlacementCase& k = GetParam();
    Engine::ChunkSideLength = k.side;
    SceneObject* plain = Template<ExampleTerrainGenerator>(k.scale);
    SceneObject* withTrees = Template<Trees>(k.scale);
    // Chunks from world height 0 to 63, where most surfaces lie (the others are all 0 or all 1).
    const int highCy = 64 / k.side - 1;
    // Raised before each tree run and then passed unchanged to Reference, so both passes start
    // from one seed and each chunk gets a new one.
    std::uint32_t draws = 1;
    int trees = 0;
    for (int seed : {1234, -777, 65534})
        for (const auto& [cx, cz] : {std::pair{-2, -1}, std::pair{0, 2}, std::pair{3, -1}})
            for (int cy = 0; cy <= highCy; ++cy) {
                Engine::WorldSeed = seed;
                const Index at(cx, cy, cz);
                SCOPED_TRACE("seed " + std::to_string(seed) + ", chunk " + at.ToString());
                ASSERT_EQ(Generate(*plain, at, k.rotation), Reference(*plain, at, false, k.rotation));
                Random::Seed(++draws);
                const Voxels fast = Generate(*withTrees, at, k.rotation);
                // Must be drawn here, before Reference seeds the source anew.
                const float nextFast = Random::Value();
                const Voxels slow = Reference(*withTrees, at, true, k.rotation, draws);
                ASSERT_EQ(fast, slow);
                ASSERT_EQ(nextFast, Random::Value()) << "the same number of draws";
                // A whole trunk has four blocks, so this is a rough number of trees, enough to
                // show that there were some.
                trees += static_cast<int>(std::count(fast.begin(), fast.end(), 6)) / 4;
            }
    EXPECT_GT(trees, 0) << "the comparison saw trees";
}

// Sides 8 and 32 move the chunk borders and with them the roots that fit. The scale spaces the
// noise samples differently in x and z, and the quarter turn about y exchanges the two, but in
// both cases x and z stay the same over the height of a column.
INSTANTIATE_TEST_SUITE_P(
    Placements, TerrainPlacementTest,
    testing::Values(PlacementCase{"Side16", 16, {1, 1, 1}, kNoRotation}, PlacementCase{"Side8", 8, {1, 1, 1}, kNoRotation},
                    PlacementCase{"Side32", 32, {1, 1, 1}, kNoRotation},
                    PlacementCase{"Scaled", 16, {2, 1, 0.5f}, kNoRotation},
                    PlacementCase{"TurnedAboutY", 16, {1, 1, 1}, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0))},
                    // x and z depend on local y: the generators fall back to the voxel-by-voxel pass.
                    PlacementCase{"Tilted", 16, {1, 1, 1}, glm::angleAxis(glm::radians(30.0f), glm::vec3(1, 0, 0))}),
    [](const testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

TEST_F(TerrainTest, FarChunksMatchTheVoxelByVoxelPass) {
    // Far out, world coordinates lose their units in a float and heights lose the +1 step.
    SceneObject* plain = Template<ExampleTerrainGenerator>();
    SceneObject* withTrees = Template<Trees>();
    // Chunk 2^21 of side 16 begins at 2^25, where neighbouring floats are 4 apart, so adding 1
    // changes nothing and several voxels share a noise sample. The index passes through a float
    // position in Spawn, which holds 2^21 exactly.
    const int far = 1 << 21;
    const Index chunks[] = {{far, 2, -far}, {-far, 1, far}, {far / 3, 2, 7}, {0, far, 0}, {0, -far, 0},
                            {3, (1 << 20) - 1, -2}, {-3, -(1 << 20), 5}};
    std::uint32_t draws = 50;
    for (const Index& at : chunks)
        for (int seed : {1234, -65000}) {
            Engine::WorldSeed = seed;
            SCOPED_TRACE("seed " + std::to_string(seed) + ", chunk " + at.ToString());
            ASSERT_EQ(Generate(*plain, at), Reference(*plain, at, false));
            Random::Seed(++draws);
            const Voxels fast = Generate(*withTrees, at);
            ASSERT_EQ(fast, Reference(*withTrees, at, true, kNoRotation, draws));
        }
}

}  // namespace
}  // namespace kv
