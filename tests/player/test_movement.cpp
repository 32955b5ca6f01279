/*
 * Drives a spawned player frame by frame through a small block world and checks how it starts,
 * lands, walks, jumps, flies, is rescued and saves. A test sets up the world, its chunks and the
 * stored position first and spawns the player last, because the spawn is what reads the stored
 * position. After that, joystick axes, named button operations and the camera's flymode flag are
 * the input, and Step lets the movement act on them. Results are read back from the player's
 * transform, its controller and motor, the HUD objects and the movement's own fields. Walking
 * tests must first wait for StepUntilGrounded, as the controller is off until ground has been seen
 * for two seconds.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "PlayerFixtures.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Time.h"

namespace kv {
namespace {

using playertest::PlayerWorld;
using playertest::StoredPosition;
using playertest::StorePosition;

// Chunk side in blocks. Blocks are centred on whole coordinates, so two chunks of 8 cover cells
// 0..15, which is -0.5 to 15.5 in space.
constexpr int S = 8;

class MovementTest : public PlayerWorld {
protected:
    // The flat floor (top at y 0.5) over x, z in 0..15, the player stored at `at`.
    MobilePlayerMovement* StartOnFloor(glm::vec3 at) {
        // The returned player still hovers 10 units above `at` with its controller off. A caller
        // that wants it walking has to wait for the landing itself.
        StartPlayerWorld(S);
        SpawnBox({0, 0, 0}, {1, 0, 1});
        StorePosition(at);
        return SpawnPlayer();
    }
    // Flips the flag on the camera's look and nothing else. The movement notices it in its next
    // frame, so a Step must follow before motor or buttons can be checked.
    void SetFlyMode(bool on) { camera.look->flymode = on; }
};

// `store` is written when `stored` is true and ignored otherwise. `expectStored` is what the store
// holds after the spawn, `expectAt` where the player then is.
struct StartCase {
    const char* name;
    bool stored;
    glm::vec3 store;
    glm::vec3 expectStored;
    glm::vec3 expectAt;
};

class StartPositionTest : public MovementTest, public ::testing::WithParamInterface<StartCase> {};

// Without a chunk there is no ground to see, so the controller stays off and nothing pulls the
// player down. That is why positions can be compared exactly here, for example 20.5 + 10 = 30.5.
TEST_P(StartPositionTest, TheStoredPositionIsUsedTenUnitsHigher) {
    const StartCase& c = GetParam();
    StartPlayerWorld(S);
    if (c.stored) StorePosition(c.store);
    MobilePlayerMovement* m = SpawnPlayer();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(StoredPosition(), c.expectStored);
    EXPECT_EQ(Position(), c.expectAt);
    EXPECT_EQ(player->name, "Player(Clone)");
    EXPECT_EQ(camera.look->pl, player);
    EXPECT_EQ(Time::targetFrameRate, 60);
    EXPECT_TRUE(Time::vSync);
}

// A stored origin counts as no position at all and is replaced by 55, 0, 150. One coordinate that
// is not zero is enough to keep the stored value, as OnlyZ and OnlyY show.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartPositionTest,
    ::testing::Values(StartCase{"EmptyStore", false, {}, {55, 0, 150}, {55, 10, 150}},
                      StartCase{"StoredOrigin", true, {0, 0, 0}, {55, 0, 150}, {55, 10, 150}},
                      StartCase{"OnlyZ", true, {0, 0, 5}, {0, 0, 5}, {0, 10, 5}},
                      StartCase{"OnlyY", true, {0, -2, 0}, {0, -2, 0}, {0, 8, 0}},
                      StartCase{"Anywhere", true, {-3, 20.5f, 7}, {-3, 20.5f, 7}, {-3, 30.5f, 7}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MovementTest, TheControllerWaitsTwoSecondsAfterGroundIsSeenThenThePlayerFallsOntoIt) {
    StartOnFloor({5, 1.5f, 5});
    EXPECT_FLOAT_EQ(Position().y, 11.5f);
    EXPECT_TRUE(hud.loading->activeSelf());
    Step(110);  // under 2 s: hovering where it started
    EXPECT_FALSE(Controller()->enabled);
    EXPECT_FLOAT_EQ(Position().y, 11.5f);
    ASSERT_TRUE(StepUntilGrounded());
    Step();
    EXPECT_NEAR(Feet(), 0.5f, 0.05f);
    EXPECT_FALSE(hud.loading->activeSelf());  // the loading screen goes once on ground
    EXPECT_NEAR(player->GetComponent<MobilePlayerMovement>()->carpmay, 0.5f, 1e-3f);
}

// `h` and `v` are the joystick deflections, `speed` the expected ground distance after one second.
struct WalkCase {
    float h, v, speed;
};

class WalkSpeedTest : public MovementTest, public ::testing::WithParamInterface<WalkCase> {};

// The axes scale the speed of 5 separately, so a diagonal is faster than a straight walk: 1 and 1
// give 5 × √2 = 7.071, and -1 and 0.5 give √(25 + 6.25) = 5.590. Starting at 8, 8 leaves room for
// 5 units in each direction before the floor ends.
TEST_P(WalkSpeedTest, TheJoystickIsNotNormalised) {
    const WalkCase& c = GetParam();
    StartOnFloor({8, 1.5f, 8});
    ASSERT_TRUE(StepUntilGrounded());
    // Taken after the landing, so the fall is not part of the measured way. The 60 frames below
    // last one second, which makes the distance equal to the speed.
    const glm::vec3 from = Position();
    Input::FeedAxis("Horizontal", c.h);
    Input::FeedAxis("Vertical", c.v);
    Step(60);
    Input::FeedAxis("Horizontal", 0);
    Input::FeedAxis("Vertical", 0);
    const glm::vec3 d = Position() - from;
    EXPECT_NEAR(std::hypot(d.x, d.z), c.speed, 0.1f);
    EXPECT_NEAR(d.x, c.h * 5, 0.1f);  // the camera looks along +z
    EXPECT_NEAR(d.z, c.v * 5, 0.1f);
    EXPECT_NEAR(Feet(), 0.5f, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Deflections, WalkSpeedTest,
                         ::testing::Values(WalkCase{1, 0, 5}, WalkCase{0, 1, 5}, WalkCase{1, 1, 7.071f},
                                           WalkCase{-1, 0.5f, 5.590f}));

// The camera is pitched 30 degrees down and yawed 90. The player may take over the yaw but not the
// pitch, or its capsule would tilt and part of the walk would point into the floor.
TEST_F(MovementTest, ThePlayerTurnsWithTheCameraYawOnlyAndWalksWhereItLooks) {
    StartOnFloor({4, 1.5f, 4});
    ASSERT_TRUE(StepUntilGrounded());
    camera.object->transform().SetEulerAngles({30, 90, 0});  // the camera also looks down
    camera.look->axes = RotationAxes::MouseX;                 // no pitch reset by the look
    Step();
    const glm::vec3 e = player->transform().eulerAngles();
    EXPECT_NEAR(e.y, 90, 1e-3f);
    // The remainder makes a pitch reported as 360 count as 0.
    EXPECT_NEAR(std::fmod(e.x + 360, 360), 0, 1e-3f);
    const glm::vec3 from = Position();
    Input::FeedAxis("Vertical", 1);
    Step(30);
    Input::FeedAxis("Vertical", 0);
    // The camera's forward also points down, so its height is dropped and the rest brought back to
    // length 1 before the walk is measured against it.
    const glm::vec3 forward = glm::normalize(glm::vec3(camera.object->transform().forward().x, 0,
                                                       camera.object->transform().forward().z));
    const glm::vec3 d = Position() - from;
    // Half a second at speed 5 is 2.5 units. This line checks the distance along the view, the
    // next one that there was no drift to the side.
    EXPECT_NEAR(glm::dot(glm::vec3(d.x, 0, d.z), forward), 2.5f, 0.1f);
    EXPECT_NEAR(glm::length(glm::vec3(d.x, 0, d.z) - forward * 2.5f), 0, 0.1f);
}

// Sixty frames of 0.01 × 1/60 add up to the 0.01 checked here. The jump flag is seen after 1 and
// 31 frames and must be gone after 62, which is 1.03 s. While it is up yVel is held at 0, and
// afterwards it grows downwards again.
TEST_F(MovementTest, TheDownwardPushGrowsWhileWalkingAndJumpHoldsItAtZeroForOneSecond) {
    MobilePlayerMovement* m = StartOnFloor({4, 1.5f, 4});
    ASSERT_TRUE(StepUntilGrounded());
    const float before = m->yVel;
    Step(60);
    EXPECT_NEAR(m->yVel, before - 0.01f, 1e-4f);  // 0.01 × frame time per frame
    m->Jump();
    Step();
    EXPECT_TRUE(Motor()->inputJump);
    EXPECT_EQ(m->yVel, 0);
    Step(30);
    EXPECT_TRUE(Motor()->inputJump);
    EXPECT_GT(Feet(), 0.6f);  // the motor jumps while the flag is up
    Step(31);                 // 1 s after the press
    EXPECT_FALSE(Motor()->inputJump);
    EXPECT_LT(m->yVel, 0);
}

// The order matters: one frame passes after the switch before the player is put at y 20, since the
// motor could still move it in that frame. Flying at full deflection for one second goes from 4 to
// 10 on both axes, which is still above the floor, so the return to walking has something to land
// on.
TEST_F(MovementTest, FlyModeSwapsTheButtonsStopsTheMotorAndHasNoGravity) {
    StartOnFloor({4, 1.5f, 4});
    ASSERT_TRUE(StepUntilGrounded());
    EXPECT_TRUE(hud.jump->Object().activeSelf());
    EXPECT_FALSE(hud.yukari->Object().activeSelf());
    EXPECT_FALSE(hud.asagi->Object().activeSelf());
    SetFlyMode(true);
    Step();  // the motor's own step of this frame came before the switch
    player->transform().SetPosition({4, 20, 4});
    Step(120);
    EXPECT_FLOAT_EQ(Position().y, 20);
    EXPECT_FALSE(Motor()->enabled);
    EXPECT_FALSE(hud.jump->Object().activeSelf());
    EXPECT_TRUE(hud.yukari->Object().activeSelf());
    EXPECT_TRUE(hud.asagi->Object().activeSelf());
    Input::FeedAxis("Horizontal", 1);
    Input::FeedAxis("Vertical", 1);
    Step(60);
    Input::FeedAxis("Horizontal", 0);
    Input::FeedAxis("Vertical", 0);
    EXPECT_NEAR(Position().x, 4 + 6, 0.05f);  // 6 units per second on each axis
    EXPECT_NEAR(Position().z, 4 + 6, 0.05f);
    EXPECT_FLOAT_EQ(Position().y, 20);
    SetFlyMode(false);
    Step();
    EXPECT_TRUE(Motor()->enabled);
    EXPECT_TRUE(hud.jump->Object().activeSelf());
    EXPECT_FALSE(hud.yukari->Object().activeSelf());
    ASSERT_TRUE(StepUntilGrounded());
    EXPECT_NEAR(Feet(), 0.5f, 0.05f);  // walking again: it falls back down
}

// `y` is the height before the first frame and `ground` the value put into carpmay. `after1` and
// `after2` are the heights after one and two frames with the button held.
struct FlyCase {
    const char* name;
    bool up, down;
    float y, ground;
    float after1, after2;
};

class FlyButtonsTest : public MovementTest, public ::testing::WithParamInterface<FlyCase> {};

TEST_P(FlyButtonsTest, TheCeilingAndTheMeasuredGroundBoundTheFlySteps) {
    const FlyCase& c = GetParam();
    StartPlayerWorld(S);
    StorePosition({200, 0, 200});  // nothing below: the measured ground keeps its value
    MobilePlayerMovement* m = SpawnPlayer();
    SetFlyMode(true);
    m->carpmay = c.ground;
    player->transform().SetPosition({200, c.y, 200});
    if (c.up) m->InvokeOperation("Yukari");
    if (c.down) m->InvokeOperation("Asagi");
    Step();
    EXPECT_NEAR(Position().y, c.after1, 1e-4f);
    Step();
    EXPECT_NEAR(Position().y, c.after2, 1e-4f);
    m->InvokeOperation("YukariFalse");
    m->InvokeOperation("AsagiFalse");
    const float y = Position().y;
    Step(5);
    EXPECT_FLOAT_EQ(Position().y, y);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlyButtonsTest,
    ::testing::Values(FlyCase{"UpBelowCeiling", true, false, 54.9f, 0, 55.3f, 55.3f},
                      FlyCase{"UpAtCeiling", true, false, 55, 0, 55, 55},
                      FlyCase{"UpLow", true, false, 10, 0, 10.4f, 10.8f},
                      FlyCase{"DownAboveGround", false, true, 20.5f, 20, 20.1f, 19.7f},
                      FlyCase{"DownAtGround", false, true, 20, 20, 20, 20},
                      FlyCase{"DownBelowGround", false, true, 19, 20, 19, 19},
                      FlyCase{"BothHeld", true, true, 30, 0, 30, 30}),
    [](const auto& info) { return std::string(info.param.name); });

// Flying keeps the player hovering above the column while the blocks change. Block 1 spans 0.5 to
// 1.5, so placing it raises the measured ground by one, and removing it must bring the old value
// back.
TEST_F(MovementTest, TheMeasuredGroundFollowsTheBlocksUnderThePlayer) {
    MobilePlayerMovement* m = StartOnFloor({4, 1.5f, 4});
    SetFlyMode(true);
    Step();
    EXPECT_NEAR(m->carpmay, 0.5f, 1e-3f);
    Chunk* c = ChunkAt(0, 0, 0);
    c->SetVoxel(4, 1, 4, 1, true);  // a block on the floor under the player
    Step(2);
    EXPECT_NEAR(m->carpmay, 1.5f, 1e-3f);
    c->SetVoxel(4, 1, 4, 0, true);
    Step(2);
    EXPECT_NEAR(m->carpmay, 0.5f, 1e-3f);
}

// The limit is -80, so -81 triggers the rescue and -79.9 does not. No chunk is loaded, so the
// player does not fall by itself between the steps and exact comparison works.
TEST_F(MovementTest, AFallBelowMinusEightyIsRescuedWhenWalkingOnly) {
    StartPlayerWorld(S);
    StorePosition({100, 0, 100});
    SpawnPlayer();
    player->transform().SetPosition({3, -81, 4});
    Step();
    EXPECT_EQ(Position(), glm::vec3(8, 75, 9));
    SetFlyMode(true);
    player->transform().SetPosition({3, -81, 4});
    Step(10);
    EXPECT_EQ(Position(), glm::vec3(3, -81, 4));
    SetFlyMode(false);
    player->transform().SetPosition({3, -79.9f, 4});  // above the limit: left alone
    Step();
    EXPECT_EQ(Position(), glm::vec3(3, -79.9f, 4));
}

// The distance is measured from ilkpos and must be more than 300. From 300.5 to 600 is 299.5, no
// call; to 600.6 it is 300.1, a call. Moving 300 along z is exactly the limit and asks for
// nothing, while the way back to the origin, 600.6, does.
TEST_F(MovementTest, CreaturesAreAskedForAtStartAndAfterMoreThanThreeHundredUnits) {
    StartPlayerWorld(S);
    StorePosition({100, 0, 100});
    MobilePlayerMovement* m = SpawnPlayer(false);  // no creature watcher asking as well
    EXPECT_EQ(m->dogmaCagrisi, 1);
    struct Move {
        glm::vec3 to;
        int calls;
    };
    // ilkpos starts at the origin; a call moves it to where the player is.
    const Move moves[] = {{{300, 0, 0}, 1},   {{300.5f, 0, 0}, 2},   {{600, 0, 0}, 2},
                          {{600.6f, 0, 0}, 3}, {{600.6f, 0, 300}, 3}, {{0, 0, 0}, 4}};
    SetFlyMode(true);  // holds the player where it is put
    for (const Move& mv : moves) {
        player->transform().SetPosition(mv.to);
        Step(2);  // at least one fixed step
        EXPECT_EQ(m->dogmaCagrisi, mv.calls) << mv.to.x << "," << mv.to.z;
    }
    EXPECT_EQ(m->ilkpos, glm::vec3(0, 0, 0));
}

// The second press does not extend the first one's time. After 60 + 115 frames, 2.92 s, the text
// still shows; after 185, 3.08 s, the first hide has run although the second press is just 2.08 s
// old. The second hide then finds the text already hidden.
TEST_F(MovementTest, EachSavePressSchedulesItsOwnHide) {
    MobilePlayerMovement* m = StartOnFloor({4, 1.5f, 4});
    m->savesucces = hud.saved;
    m->InvokeOperation("SaveIt");
    EXPECT_TRUE(hud.saved->Object().activeSelf());
    EXPECT_EQ(hud.saved->text, "World Saved Succesfully!");
    Step(60);
    m->InvokeOperation("SaveIt");  // a second press 1 s later
    Step(115);
    EXPECT_TRUE(hud.saved->Object().activeSelf());
    Step(10);  // 3 s after the first press
    EXPECT_FALSE(hud.saved->Object().activeSelf());
    Step(120);
    EXPECT_FALSE(hud.saved->Object().activeSelf());
}

TEST_F(MovementTest, TheSaveButtonWritesTheWorldAtOnce) {
    StartPlayerWorld(S, true);
    SpawnBox({0, 0, 0}, {0, 0, 0});
    MobilePlayerMovement* m = SpawnPlayer();
    ChunkAt(0, 0, 0)->SetVoxel(3, 3, 3, 1, true);
    // The counter is shared by the whole test program, so it is compared with its value before the
    // save and not with a fixed number.
    const int written = ChunkDataFiles::RegionFilesWritten;
    m->SaveIt();
    EXPECT_GT(ChunkDataFiles::RegionFilesWritten, written);
    EXPECT_TRUE(Files::Exists(ChunkDataFiles::GetRegionPath(Index(0, 0, 0))));
}

// A folder in the region file's place: the save cannot write the region.
TEST_F(MovementTest, TheSaveMessageSaysTheWorldWasNotSavedWhenItWasNot) {
    StartPlayerWorld(S, true);
    SpawnBox({0, 0, 0}, {0, 0, 0});
    MobilePlayerMovement* m = SpawnPlayer();
    m->savesucces = hud.saved;
    ChunkAt(0, 0, 0)->SetVoxel(3, 3, 3, 1, true);
    const std::string region = ChunkDataFiles::GetRegionPath(Index(0, 0, 0));
    ASSERT_TRUE(Files::CreateFolders(region));
    m->InvokeOperation("SaveIt");
    EXPECT_TRUE(hud.saved->Object().activeSelf());
    EXPECT_EQ(hud.saved->text, MobilePlayerMovement::kNotSavedText);
    EXPECT_TRUE(Files::IsFolder(region));
    Step(185);  // hidden after its 3 s all the same
    EXPECT_FALSE(hud.saved->Object().activeSelf());

    // No block is changed between the two saves. The second one can write the region because the
    // change that failed to be saved is still pending.
    ASSERT_TRUE(Files::DeleteFolder(region));
    m->InvokeOperation("SaveIt");
    EXPECT_EQ(hud.saved->text, "World Saved Succesfully!");
    EXPECT_TRUE(Files::Exists(region) && !Files::IsFolder(region));
}

// Two seconds at speed 5 carry the player from x 10 to about 20, across the chunk border at 15.5.
// The rows 0..5 reach up to y 95, the height from which SurfaceY is asked. Frames in the air are
// allowed, since the terrain has steps, but more than half of the 120 must be on the ground.
TEST_F(MovementTest, WalkingOnGeneratedTerrainAcrossAChunkBorderKeepsThePlayerOnTheSurface) {
    constexpr int T = 16;
    StartPlayerWorld(T, false, 5);
    UseGeneratedTerrain();
    SpawnBox({0, 0, 0}, {1, 5, 1});
    StorePosition({10, SurfaceY(10, 10, 6 * T - 1) + 2, 10});
    SpawnPlayer();
    ASSERT_TRUE(StepUntilGrounded());
    Input::FeedAxis("Horizontal", 1);
    Input::FeedAxis("Vertical", 0.6f);
    int grounded = 0;
    for (int i = 0; i < 120; ++i) {
        Step();
        grounded += Controller()->isGrounded() ? 1 : 0;
        ASSERT_GT(Feet(), SurfaceY(static_cast<int>(std::lround(Position().x)),
                                   static_cast<int>(std::lround(Position().z)), 6 * T - 1) - 0.05f)
            << "frame " << i;  // never into the ground
    }
    Input::FeedAxis("Horizontal", 0);
    Input::FeedAxis("Vertical", 0);
    Step(60);
    EXPECT_GT(grounded, 60);
    EXPECT_TRUE(Controller()->isGrounded());
    EXPECT_GT(Position().x, 15.5f);  // into the next chunk
    // It stands on the highest column its capsule (radius 0.4) covers.
    float highest = -1e9f;
    // The corners are taken at 0.39, just inside the radius, so a column the capsule merely
    // touches is not counted.
    for (float dx : {-0.39f, 0.39f})
        for (float dz : {-0.39f, 0.39f})
            highest = std::max(highest, SurfaceY(static_cast<int>(std::lround(Position().x + dx)),
                                                 static_cast<int>(std::lround(Position().z + dz)), 6 * T - 1));
    EXPECT_NEAR(Feet(), highest, 0.05f);
}

// References inside the template have to point into the copy after the spawn. If one still led to
// the template, damage would set the jump flag on an object nobody plays.
TEST_F(MovementTest, ACopyOfThePlayerTemplateUsesItsOwnControllerAndStats) {
    StartOnFloor({4, 1.5f, 4});
    MobilePlayerMovement* m = player->GetComponent<MobilePlayerMovement>();
    EXPECT_EQ(m->cont, Controller());  // not the template's
    EXPECT_EQ(m->ch, Motor());
    EXPECT_EQ(m->jump, hud.jump);
    EXPECT_EQ(m->yukari, hud.yukari);
    EXPECT_EQ(m->asagi, hud.asagi);
    EXPECT_EQ(m->panel, hud.loading);
    EXPECT_EQ(m->cam, camera.object);
    PlayerSystem* stats = player->GetComponent<PlayerSystem>();
    EXPECT_EQ(stats->mpm, player);
    stats->HasarAl(5);  // damage jumps the spawned player, not the template
    EXPECT_TRUE(Motor()->inputJump);
    EXPECT_FALSE(playerTemplate->GetComponent<FirstPersonMotor>()->inputJump);
}

TEST_F(MovementTest, TheSpawnerFallsBackToTheMainCamerasLook) {
    StartPlayerWorld(S);
    hud = playertest::Hud::Make(rt);
    camera = playertest::LookCamera::Make(rt, hud.canvas);
    playerTemplate = playertest::MakePlayerTemplate(rt);
    Spawnet* s = rt.CreateObject("Spawner")->AddComponent<Spawnet>();
    s->player = playerTemplate;
    Spawnet* empty = rt.CreateObject("Spawner without a template")->AddComponent<Spawnet>();
    // Capturing starts before the first frame, as the spawners act during the steps that follow.
    LogCapture log;
    Step(2);
    ASSERT_NE(s->spawned, nullptr);
    EXPECT_EQ(camera.look->pl, s->spawned);
    EXPECT_EQ(empty->spawned, nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Spawnet: no player template is set"));
}

// Names are matched as plain text, so renaming an operation would break its button without a
// compile error. The last checks show that up and asagibasti stay set until the matching False
// operation clears them.
TEST_F(MovementTest, EveryButtonOperationCanBeCalledByName) {
    MobilePlayerMovement* m = StartOnFloor({4, 1.5f, 4});
    for (const char* op : {"Yukari", "YukariFalse", "Asagi", "AsagiFalse", "Jump", "ziplatemizle", "Ac", "Basla",
                           "SaveIt", "CloseText"})
        EXPECT_TRUE(m->HasOperation(op)) << op;
    m->InvokeOperation("Yukari");
    m->InvokeOperation("Asagi");
    EXPECT_TRUE(m->up && m->asagibasti);
    m->InvokeOperation("YukariFalse");
    m->InvokeOperation("AsagiFalse");
    EXPECT_FALSE(m->up || m->asagibasti);
}

}  // namespace
}  // namespace kv
