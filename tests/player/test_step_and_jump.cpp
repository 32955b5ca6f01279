// Walking up one block without a jump ("Auto step"), what still stops the walk, the view easing
// up after a step, and the held jump.
#include <gtest/gtest.h>

#include <cmath>

#include "PlayerFixtures.h"
#include "platform/Input.h"

namespace kv {
namespace {

using playertest::PlayerWorld;
using playertest::StorePosition;

constexpr int S = 16;

class StepTest : public PlayerWorld {
protected:
    void TearDown() override { Input::Reset(); }

    // The flat floor (top at y 0.5) over x, z in 0..31 with the player standing at (4, z) facing
    // +x.
    MobilePlayerMovement* Start(float z = 8) {
        StartPlayerWorld(S);
        SpawnBox({0, 0, 0}, {1, 1, 1});
        StorePosition({4, 1.5f, z});
        MobilePlayerMovement* m = SpawnPlayer();
        EXPECT_TRUE(StepUntilGrounded());
        camera.object->transform().SetEulerAngles({0, 90, 0});
        camera.look->axes = RotationAxes::MouseX;
        Step();
        return m;
    }
    void Block(int x, int y, int z, std::uint16_t id = 2) { ChunkAt(x / S, y / S, z / S)->SetVoxel(x % S, y % S, z % S, id, true); }
    // A wall across the walk at x, `high` blocks high on the floor, z from 0 to 31.
    void Wall(int x, int high, int from = 1) {
        for (int z = 0; z < 2 * S; ++z)
            for (int y = from; y < from + high; ++y) Block(x, y, z);
    }
    // Takeoffs in `frames` frames: frames in which the motor's speed turns upwards.
    int CountJumps(int frames) {
        int jumps = 0;
        float was = Motor()->verticalSpeed();
        for (int i = 0; i < frames; ++i) {
            Step();
            jumps += Motor()->verticalSpeed() > 0 && was <= 0;
            was = Motor()->verticalSpeed();
        }
        return jumps;
    }
    // Walks towards +x for `frames` frames; true if the motor jumped on the way.
    bool Walk(int frames) {
        bool jumped = false;
        Input::FeedAxis("Vertical", 1);
        for (int i = 0; i < frames; ++i) {
            Step();
            jumped = jumped || Motor()->jumping();
        }
        Input::FeedAxis("Vertical", 0);
        return jumped;
    }
};

TEST_F(StepTest, WalkingIntoARiseOfOneBlockStepsOntoItWithoutAJumpAndDownTheFarSide) {
    Start();
    Wall(8, 1);  // a plateau from its face at x 7.5 to x 9.5, its top at 1.5
    Wall(9, 1);
    Step();
    EXPECT_FALSE(Walk(60));  // 5 units at 5 a second
    EXPECT_GT(Position().x, 8.5f);
    EXPECT_NEAR(Feet(), 1.5f, 0.05f);
    EXPECT_TRUE(Controller()->isGrounded());
    EXPECT_FALSE(Walk(60));
    EXPECT_GT(Position().x, 12);
    EXPECT_NEAR(Feet(), 0.5f, 0.05f);
}

struct StopCase {
    const char* name;
    int high;     // blocks of the wall
    int ceiling;  // height of a ceiling over the walk (0: none)
};

class StepStopTest : public StepTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StepStopTest, WhatIsHigherThanOneBlockOrUnderALowCeilingStopsTheWalk) {
    const StopCase& c = GetParam();
    Start();
    Wall(8, c.high);
    // A ceiling from the start to past the wall: 2 blocks of room over the floor, 1 over the step.
    if (c.ceiling > 0)
        for (int x = 2; x < 12; ++x)
            for (int z = 0; z < 2 * S; ++z) Block(x, c.ceiling, z);
    Step();
    Walk(90);
    EXPECT_NEAR(Position().x, 7.5f - 0.4f, 0.06f) << "stopped at the wall's face";
    EXPECT_NEAR(Feet(), 0.5f, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Cases, StepStopTest,
                         ::testing::Values(StopCase{"TwoBlockWall", 2, 0}, StopCase{"ThreeBlockWall", 3, 0},
                                           StopCase{"LowCeiling", 1, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StepTest, ATrunkOfOneBlockAcrossStopsItAsAWallDoes) {
    Start();
    for (int y = 1; y <= 4; ++y) Block(8, y, 8);  // a trunk right ahead
    Step();
    Walk(90);
    EXPECT_LT(Position().x, 7.5f - 0.3f);
    EXPECT_NEAR(Feet(), 0.5f, 0.05f);
}

TEST_F(StepTest, TheViewDropsBackByTheStepAndEasesUpInAboutATenthOfASecond) {
    Start();
    Wall(8, 1);
    Step();
    Input::FeedAxis("Vertical", 1);
    MobilePlayerMovement* m = player->GetComponent<MobilePlayerMovement>();
    int frames = 0;
    while (Controller()->lastStepUp() < 0.5f && frames < 120) Step(), ++frames;
    ASSERT_LT(frames, 120) << "never stepped";
    Input::FeedAxis("Vertical", 0);  // on the block's edge: stand and watch the view
    EXPECT_NEAR(m->ViewLag(), Controller()->lastStepUp(), 1e-4f);
    Step();
    // The camera follows one frame behind the body; its height keeps to the eased view.
    const float eye = player->transform().position().y + MouseLook::kHeadHeight;
    EXPECT_LT(camera.object->transform().position().y, eye - 0.5f);
    float last = m->ViewLag();
    int easing = 1;
    while (m->ViewLag() > 0 && easing < 60) {
        Step(), ++easing;
        EXPECT_LE(m->ViewLag(), last);
        last = m->ViewLag();
    }
    EXPECT_GE(easing, 5);
    EXPECT_LE(easing, 8);  // 0.1 s is six frames
    Step();
    EXPECT_NEAR(camera.object->transform().position().y, Position().y + MouseLook::kHeadHeight, 1e-3f);
}

TEST_F(StepTest, AutoStepIsOnByDefaultAndOffStopsAtOneBlockAndIsStored) {
    MobilePlayerMovement* m = Start();
    EXPECT_TRUE(m->autoStep);
    EXPECT_FALSE(Prefs::HasKey(MobilePlayerMovement::kAutoStepKey));
    Wall(8, 1);
    Step();
    m->InvokeOperation("AutoStep");
    EXPECT_FALSE(m->autoStep);
    EXPECT_EQ(Prefs::GetInt(MobilePlayerMovement::kAutoStepKey, 1), 0);
    EXPECT_FALSE(MobilePlayerMovement::StoredAutoStep());
    Walk(90);
    EXPECT_NEAR(Position().x, 7.5f - 0.4f, 0.06f);
    EXPECT_NEAR(Feet(), 0.5f, 0.05f);
    m->AutoStep();
    EXPECT_TRUE(MobilePlayerMovement::StoredAutoStep());
    Walk(12);  // a unit: onto the block, not yet over its far edge
    EXPECT_NEAR(Feet(), 1.5f, 0.05f);
}

TEST_F(StepTest, AStoredAutoStepOffHoldsForTheNextPlayer) {
    Prefs::SetInt(MobilePlayerMovement::kAutoStepKey, 0);
    MobilePlayerMovement* m = Start();
    EXPECT_FALSE(m->autoStep);
    EXPECT_LT(Controller()->stepOffset, 0.5f);
}

TEST_F(StepTest, FlyingDoesNotStepUpABlock) {
    Start();
    Wall(8, 1);
    Step();
    camera.look->flymode = true;
    Step();
    EXPECT_LT(Controller()->stepOffset, 0.5f);
    Walk(90);
    EXPECT_LT(Position().x, 7.5f);
}

TEST_F(StepTest, AHeldJumpJumpsAgainAtEveryLandingUntilReleased) {
    MobilePlayerMovement* m = Start();
    m->JumpHold();
    const int held = CountJumps(180);  // 3 s
    EXPECT_GE(held, 3);  // a jump takes about 0.7 s
    m->JumpRelease();
    Step(60);  // lands from the last one
    EXPECT_EQ(CountJumps(120), 0);
    EXPECT_TRUE(Controller()->isGrounded());
}

TEST_F(StepTest, APressedJumpWithoutHoldingJumpsOnce) {
    MobilePlayerMovement* m = Start();
    m->Jump();
    EXPECT_EQ(CountJumps(180), 1);
}

}  // namespace
}  // namespace kv
