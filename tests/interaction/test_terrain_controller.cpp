#include <gtest/gtest.h>

#include <random>

#include "PhysicsVoxelWorld.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/FirstPersonMotor.h"

namespace kv {
namespace {

constexpr int S = 16;
constexpr double kStep = 0.02;
constexpr float kFloorTop = 0.5f;  // the layer generator's floor: voxel row 0 of chunk row 0

class TerrainControllerTest : public physicstest::PhysicsVoxelWorld {
protected:
    // A capsule 2 high with radius 0.4 and its own gravity; the object's position is its centre.
    CharacterController* Player(glm::vec3 at) {
        SceneObject* p = rt.CreateObject("player");
        p->tag = "Player";
        p->transform().SetPosition(at);
        auto* cc = p->AddComponent<CharacterController>();
        cc->radius = 0.4f;
        motor = p->AddComponent<FirstPersonMotor>();
        return cc;
    }
    static float Feet(const CharacterController* cc) { return cc->transform().position().y - 1; }

    // Frames of walking: the horizontal part as the player's movement applies it, with the
    // small downward push it always adds; the motor adds gravity and jumps.
    void Walk(CharacterController* cc, glm::vec3 velocity, int frames, const std::function<void()>& each = {}) {
        for (int i = 0; i < frames; ++i) {
            cc->Move(velocity * static_cast<float>(kStep) + glm::vec3(0, -0.01f, 0));
            rt.step(kStep);
            if (each) each();
        }
    }

    FirstPersonMotor* motor = nullptr;
};

TEST_F(TerrainControllerTest, DroppedOntoGeneratedTerrainItLandsAndIsGrounded) {
    StartPhysicsWorld(S);
    UseGeneratedTerrain();
    SpawnBox({0, 0, 0}, {1, 5, 1});
    const float top = SurfaceY(15, 15, 6 * S - 1);  // a column on the corner of four chunks
    ASSERT_GT(top, 0);
    ASSERT_LT(top, 6 * S - 8);  // open air above it
    CharacterController* cc = Player({15.5f, top + 6, 15.5f});
    for (int i = 0; i < 150; ++i) rt.step(kStep);
    EXPECT_TRUE(cc->isGrounded());
    // The capsule stands on the highest of the four columns under it.
    float highest = top;
    for (int x : {15, 16})
        for (int z : {15, 16}) highest = std::max(highest, SurfaceY(x, z, 6 * S - 1));
    EXPECT_NEAR(Feet(cc), highest, 0.05f);
}

// Move's usual queries leave out work whose answer is known (one broadphase query per move,
// triangles out of reach, plainly missed shapes); the reference queries do all of Bullet's work.
// Random moves over generated terrain among other controllers: short steps, long slides, falls
// and moves from inside another capsule end in the same place with the same report both ways.
TEST_F(TerrainControllerTest, MovesReachWhatTheReferenceQueriesReach) {
    StartPhysicsWorld(S);
    UseGeneratedTerrain();
    SpawnBox({0, 0, 0}, {1, 5, 1});
    std::mt19937 rng(12);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto standOn = [&](float x, float z, float above) {
        return glm::vec3(x, SurfaceY(static_cast<int>(std::round(x)), static_cast<int>(std::round(z)), 6 * S - 1) + above, z);
    };
    for (int i = 0; i < 8; ++i) {  // others to run into, standing about the middle
        SceneObject* o = rt.CreateObject("other");
        o->transform().SetPosition(standOn(uniform(12, 20), uniform(12, 20), 1.2f));
        o->AddComponent<CharacterController>()->radius = uniform(0.3f, 0.6f);
    }
    CharacterController* cc = Player({16, 80, 16});
    motor->enabled = false;  // only the moves below move it
    rt.step(kStep);
    int touched = 0, sides = 0, grounded = 0;
    for (int i = 0; i < 400; ++i) {
        const glm::vec3 start = standOn(uniform(11, 21), uniform(11, 21), uniform(0.9f, 2.5f));
        glm::vec3 motion(uniform(-0.8f, 0.8f), uniform(-1.0f, 0.3f), uniform(-0.8f, 0.8f));
        if (i % 40 == 0) motion *= 100.0f;  // far beyond the reach one query covers
        struct Result {
            glm::vec3 at;
            std::uint8_t flags, settled;
            bool grounded;
        } r[2];
        for (int reference = 0; reference < 2; ++reference) {
            physics.UseReferenceQueries(reference != 0);
            cc->transform().SetPosition(start);
            physics.SyncTransforms();
            r[reference].settled = cc->Move({0, -0.05f, 0});
            r[reference].flags = cc->Move(motion);
            r[reference].at = cc->transform().position();
            r[reference].grounded = cc->isGrounded();
        }
        SCOPED_TRACE(::testing::Message() << "move " << i << " from " << start.x << " " << start.y << " " << start.z
                                          << " by " << motion.x << " " << motion.y << " " << motion.z);
        EXPECT_NEAR(r[0].at.x, r[1].at.x, 1e-4f);
        EXPECT_NEAR(r[0].at.y, r[1].at.y, 1e-4f);
        EXPECT_NEAR(r[0].at.z, r[1].at.z, 1e-4f);
        EXPECT_EQ(r[0].settled, r[1].settled);
        EXPECT_EQ(r[0].flags, r[1].flags);
        EXPECT_EQ(r[0].grounded, r[1].grounded);
        touched += r[0].flags != CollidedNone;
        sides += (r[0].flags & CollidedSides) != 0;
        grounded += r[0].grounded;
    }
    physics.UseReferenceQueries(false);
    // The moves did meet the terrain, its walls and the others.
    EXPECT_GT(touched, 150) << sides << " " << grounded;
    EXPECT_GT(sides, 40);
    EXPECT_GT(grounded, 100);
}

TEST_F(TerrainControllerTest, WalkingOverChunkSeamsAndFreshlyRebuiltCollidersNeverFallsThrough) {
    StartPhysicsWorld(S);
    std::vector<Chunk*> chunks = SpawnBox({0, 0, 0}, {1, 0, 1});
    CharacterController* cc = Player({15.5f, 3, 15.5f});  // over the corner of four chunks
    for (int i = 0; i < 60; ++i) rt.step(kStep);
    ASSERT_TRUE(cc->isGrounded());
    float lowest = 1e9f;
    int frame = 0;
    // Circles around the corner, rebuilding the chunk under the player every few frames.
    for (int i = 0; i < 400; ++i, ++frame) {
        const float a = static_cast<float>(i) * 0.05f;
        Walk(cc, glm::vec3(std::cos(a), 0, std::sin(a)) * 4.0f, 1);
        if (i % 3 == 0) {
            Chunk* under = ChunkManager::GetChunkComponent(Engine::PositionToChunkIndex(cc->transform().position()));
            ASSERT_NE(under, nullptr);
            under->SetVoxel(2, 3, 2, i % 6 ? 1 : 0, true);  // an edit elsewhere: rebuilt at the frame's end
        }
        lowest = std::min(lowest, Feet(cc));
        EXPECT_TRUE(cc->isGrounded()) << "frame " << frame;
    }
    EXPECT_NEAR(lowest, kFloorTop, 0.05f);
    // Straight across a seam at speed, and a collider reassigned just before the move.
    cc->transform().SetPosition({14, 1.55f, 8});
    for (int i = 0; i < 30; ++i) {
        chunks[0]->RebuildMesh();
        Walk(cc, {10, 0, 0}, 1);
        EXPECT_GE(Feet(cc), kFloorTop - 0.05f);
    }
    EXPECT_GT(cc->transform().position().x, 18);
}

TEST_F(TerrainControllerTest, AOneBlockStepIsClimbedOnlyWithAJump) {
    StartPhysicsWorld(S);
    SpawnBox({0, 0, 0}, {0, 0, 0});
    Chunk* c = ChunkAt(0, 0, 0);
    for (int x = 8; x < S; ++x)
        for (int z = 0; z < S; ++z) c->SetVoxel(x, 1, z, 1, true);  // a plateau one block higher
    Step();
    CharacterController* cc = Player({5, 2, 8});
    for (int i = 0; i < 30; ++i) rt.step(kStep);
    ASSERT_TRUE(cc->isGrounded());
    Walk(cc, {3, 0, 0}, 60);
    EXPECT_NEAR(cc->transform().position().x, 7.5f - 0.4f, 0.05f);  // against the ledge
    EXPECT_NEAR(Feet(cc), kFloorTop, 0.05f);
    motor->inputJump = true;
    Walk(cc, {3, 0, 0}, 60);
    EXPECT_GT(cc->transform().position().x, 8);
    EXPECT_NEAR(Feet(cc), kFloorTop + 1, 0.05f);
    EXPECT_TRUE(cc->isGrounded());
}

TEST_F(TerrainControllerTest, ItSlidesAlongAWallWithoutEnteringIt) {
    StartPhysicsWorld(S);
    SpawnBox({0, 0, 0}, {0, 0, 0});
    Chunk* c = ChunkAt(0, 0, 0);
    for (int z = 0; z < S; ++z)
        for (int y = 1; y <= 3; ++y) c->SetVoxel(10, y, z, 1, true);
    Step();
    CharacterController* cc = Player({8, 2, 2});
    for (int i = 0; i < 30; ++i) rt.step(kStep);
    float maxX = 0;
    Walk(cc, {3, 0, 3}, 100, [&] { maxX = std::max(maxX, cc->transform().position().x); });
    EXPECT_LE(maxX, 9.5f - 0.4f + 1e-3f);
    EXPECT_NEAR(cc->transform().position().x, 9.1f, 0.05f);
    EXPECT_GT(cc->transform().position().z, 2 + 0.9f * 3 * 100 * kStep - 2);  // kept most of its z speed
    EXPECT_NEAR(Feet(cc), kFloorTop, 0.05f);
}

TEST_F(TerrainControllerTest, NoCollideBlocksAreHitByRaysButNeverBlockTheController) {
    StartPhysicsWorld(S);
    SpawnBox({0, 0, 0}, {0, 0, 0});
    Chunk* c = ChunkAt(0, 0, 0);
    for (int z = 0; z < S; ++z)
        for (int y = 1; y <= 3; ++y) c->SetVoxel(10, y, z, kNoColliderBlock, true);
    Step();
    auto info = Engine::VoxelRaycast(glm::vec3(7, 2, 5), {1, 0, 0}, 5, false);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->index, Index(10, 2, 5));
    CharacterController* cc = Player({8, 2, 5});
    for (int i = 0; i < 30; ++i) rt.step(kStep);
    Walk(cc, {3, 0, 0}, 60);
    EXPECT_NEAR(cc->transform().position().x, 8 + 60 * 3 * kStep, 1e-3);  // straight through
    EXPECT_NEAR(Feet(cc), kFloorTop, 0.05f);
}

TEST_F(TerrainControllerTest, TheMotorIsDrivenByItsEnabledAndJumpFlagsOnly) {
    StartPhysicsWorld(S);
    SpawnBox({0, 0, 0}, {0, 0, 0});
    CharacterController* cc = Player({5, 4, 5});
    motor->enabled = false;
    for (int i = 0; i < 20; ++i) rt.step(kStep);
    EXPECT_FLOAT_EQ(cc->transform().position().y, 4);  // no gravity while disabled
    motor->enabled = true;
    for (int i = 0; i < 60; ++i) rt.step(kStep);
    ASSERT_TRUE(cc->isGrounded());
    motor->inputJump = true;  // held: one jump, then it stays down
    float peak = 0;
    int landings = 0;
    bool wasGrounded = true;
    for (int i = 0; i < 150; ++i) {
        rt.step(kStep);
        peak = std::max(peak, Feet(cc));
        if (cc->isGrounded() && !wasGrounded) ++landings;
        wasGrounded = cc->isGrounded();
    }
    EXPECT_NEAR(peak, kFloorTop + motor->jumpHeight, 0.1f);
    EXPECT_EQ(landings, 1);
    motor->inputJump = false;
    rt.step(kStep);
    motor->inputJump = true;  // raised again: another jump
    for (int i = 0; i < 10; ++i) rt.step(kStep);
    EXPECT_GT(Feet(cc), kFloorTop + 0.5f);
}

}  // namespace
}  // namespace kv
