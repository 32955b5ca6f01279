#include <gtest/gtest.h>

#include "PlayerFixtures.h"

namespace kv {
namespace {

using playertest::PlayerWorld;
using playertest::StorePosition;

class BuriedStartTest : public PlayerWorld {
protected:
    // Feet to object origin for the test player (capsule 2 high) plus the controller's skin.
    static constexpr float kFeetToOrigin = 1.02f;
};

TEST_F(BuriedStartTest, APlayerStartingInsideGeneratedTerrainIsLiftedAboveItAndLandsOnIt) {
    constexpr int S = 16;
    StartPlayerWorld(S, false, 5);  // chunk rows 0..5; nothing above
    UseGeneratedTerrain();
    SpawnBox({0, 0, 0}, {1, 5, 1});
    const float top = SurfaceY(8, 8, 6 * S - 1);
    ASSERT_GT(top, 3);  // the start at y 1 is under ground
    for (int y = 1; y < top; ++y) ASSERT_NE(Engine::PositionToVoxelInfo({8, y, 8})->GetVoxel(), 0) << y;
    StorePosition({8, -9, 8});  // the start step puts it at y 1
    SpawnPlayer();
    EXPECT_NEAR(Position().y, top + kFeetToOrigin + 10, 1e-3f);  // lifted in its first frame
    EXPECT_FALSE(Controller()->enabled);
    ASSERT_TRUE(StepUntilGrounded());
    Step(2);
    EXPECT_NEAR(Feet(), top, 0.05f);
    EXPECT_NEAR(Position().x, 8, 1e-3f);
    EXPECT_NEAR(Position().z, 8, 1e-3f);
    EXPECT_FALSE(hud.loading->activeSelf());
}

struct BlockCase {
    const char* name;
    std::uint16_t block;
    bool lifted;
};

class BuriedBlockTest : public BuriedStartTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(BuriedBlockTest, OnlyBlocksWithACollideBury) {
    const BlockCase& c = GetParam();
    StartPlayerWorld(8);
    SpawnBox({0, 0, 0}, {0, 0, 0});
    Chunk* chunk = ChunkAt(0, 0, 0);
    for (int y = 1; y <= 4; ++y) chunk->SetVoxel(4, y, 4, c.block, true);  // a pillar on the floor
    Step();
    StorePosition({4, -8, 4});  // starts at y 2, inside the pillar
    SpawnPlayer();
    if (c.lifted) {
        EXPECT_NEAR(Position().y, 4.5f + kFeetToOrigin + 10, 1e-3f);
        ASSERT_TRUE(StepUntilGrounded());
        Step(2);
        EXPECT_NEAR(Feet(), 4.5f, 0.05f);  // on top of the pillar
    } else {
        EXPECT_FLOAT_EQ(Position().y, 2);
        ASSERT_TRUE(StepUntilGrounded());
        EXPECT_NEAR(Feet(), 0.5f, 0.05f);  // a plant-like block does not hold anyone
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, BuriedBlockTest,
                         ::testing::Values(BlockCase{"Solid", 1, true}, BlockCase{"Glass", 4, true},
                                           BlockCase{"NoCollider", 3, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BuriedStartTest, ItWaitsInsideTheGroundUntilTheColumnAboveIsLoaded) {
    StartPlayerWorld(8);
    SpawnBox({0, 0, 0}, {0, 0, 0});
    Chunk* chunk = ChunkAt(0, 0, 0);
    for (int y = 1; y < 8; ++y) chunk->SetVoxel(4, y, 4, 1, true);  // solid up to the chunk's top
    Step();
    StorePosition({4, -8, 4});
    SpawnPlayer();
    Step(300);  // 5 s: the probe never counts from inside the ground
    EXPECT_FLOAT_EQ(Position().y, 2);
    EXPECT_FALSE(Controller()->enabled);
    EXPECT_TRUE(hud.loading->activeSelf());
    SpawnBox({0, 1, 0}, {0, 1, 0});  // the chunk above arrives, with its own floor at y 8
    EXPECT_NEAR(Position().y, 8.5f + kFeetToOrigin + 10, 1e-3f);
    ASSERT_TRUE(StepUntilGrounded());
    Step(2);
    EXPECT_NEAR(Feet(), 8.5f, 0.05f);
}

TEST_F(BuriedStartTest, ABlockPlacedIntoAPlayerWhoHasLandedDoesNotMoveThem) {
    StartPlayerWorld(8);
    SpawnBox({0, 0, 0}, {0, 0, 0});
    StorePosition({4, 1.5f, 4});
    SpawnPlayer();
    ASSERT_TRUE(StepUntilGrounded());
    Step(2);
    ASSERT_EQ(Engine::PositionToVoxelInfo(Position())->index, Index(4, 2, 4));
    ChunkAt(0, 0, 0)->SetVoxel(4, 2, 4, 1, true);  // the cell of the player's centre
    Step(30);
    EXPECT_LT(Position().y, 5);  // the controller deals with it; no lift above the column
}

}  // namespace
}  // namespace kv
