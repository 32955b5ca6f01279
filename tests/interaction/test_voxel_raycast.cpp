#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "PhysicsVoxelWorld.h"
#include "platform/Camera.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"

namespace kv {
namespace {

constexpr int S = 8;

class VoxelRaycastTest : public physicstest::PhysicsVoxelWorld {
protected:
    void SetUp() override {
        generator->bottomBlock = 0;  // empty chunks; blocks are placed by hand
        StartPhysicsWorld(S);
        chunk = ChunkManager::SpawnChunk(1, 0, 2)->GetComponent<Chunk>();
        ASSERT_TRUE(StepUntilIdle());
    }
    void Place(Index local, std::uint16_t id) {
        chunk->SetVoxel(local, id, true);
        Step();  // the end-of-frame rebuild makes the new colliders
    }
    glm::vec3 World(Index local) const { return chunk->VoxelIndexToPosition(local); }

    Chunk* chunk = nullptr;
};

struct FaceCase {
    Index block;
    Index normal;
};

TEST_F(VoxelRaycastTest, EachFaceGivesTheBlockAndTheCellInFrontEvenOutsideTheChunk) {
    const Index inner(3, 3, 3), high(0, S - 1, 0), low(S - 1, 0, S - 1);
    for (Index b : {inner, high, low}) chunk->SetVoxel(b, 1, true);
    Step();
    const FaceCase cases[] = {
        {inner, {0, 1, 0}}, {inner, {0, -1, 0}}, {inner, {1, 0, 0}},
        {inner, {-1, 0, 0}}, {inner, {0, 0, 1}}, {inner, {0, 0, -1}},
        {high, {0, 1, 0}}, {high, {-1, 0, 0}}, {high, {0, 0, -1}},  // adjacent y = S, x = -1, z = -1
        {low, {0, -1, 0}}, {low, {1, 0, 0}}, {low, {0, 0, 1}},      // adjacent y = -1, x = S, z = S
    };
    for (const FaceCase& c : cases) {
        const glm::vec3 n = c.normal.ToVector3();
        // Slightly off the face centre, so the ray meets the face inside one triangle.
        const glm::vec3 origin = World(c.block) + n * 3.0f + glm::vec3(0.13f, 0.21f, 0.17f) * (glm::vec3(1) - glm::abs(n));
        auto info = Engine::VoxelRaycast(origin, -n, 5, false);
        ASSERT_TRUE(info) << c.block.ToString() << " face " << c.normal.ToString();
        EXPECT_EQ(info->chunk, chunk);
        EXPECT_EQ(info->index, c.block) << "face " << c.normal.ToString();
        ASSERT_TRUE(info->adjacentIndex);
        EXPECT_EQ(*info->adjacentIndex, Index(c.block.x + c.normal.x, c.block.y + c.normal.y, c.block.z + c.normal.z)) << "face " << c.normal.ToString();
    }
}

TEST_F(VoxelRaycastTest, TheRayFormAndRangeLimit) {
    Place({4, 2, 4}, 1);
    const glm::vec3 top = World({4, 2, 4}) + glm::vec3(0, 0.5f, 0);
    Ray ray{top + glm::vec3(0, 4, 0), {0, -1, 0}};
    auto info = Engine::VoxelRaycast(ray, 4.1f, false);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->index, Index(4, 2, 4));
    EXPECT_EQ(*info->adjacentIndex, Index(4, 3, 4));
    EXPECT_FALSE(Engine::VoxelRaycast(ray, 3.9f, false));
    EXPECT_FALSE(Engine::VoxelRaycast(ray.origin, {0, 1, 0}, 100, false));
}

TEST_F(VoxelRaycastTest, AHitOnTheNoCollideChildCountsForTheParentChunk) {
    Place({2, 2, 2}, kNoColliderBlock);
    ChunkMeshCreator* mesher = chunk->Object().GetComponent<ChunkMeshCreator>();
    ASSERT_NE(mesher->noCollideCollider, nullptr);
    EXPECT_EQ(mesher->noCollideCollider->layer(), Engine::kNoCollideLayer);

    const glm::vec3 origin = World({2, 2, 2}) + glm::vec3(0.1f, 3, 0.2f);
    auto hit = Physics::Raycast(origin, {0, -1, 0}, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, mesher->noCollideCollider);
    auto info = Engine::VoxelRaycast(origin, {0, -1, 0}, 10, false);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->chunk, chunk);
    EXPECT_EQ(info->index, Index(2, 2, 2));
    EXPECT_EQ(*info->adjacentIndex, Index(2, 3, 2));
}

// In a world of scaled chunks the children the mesher adds share their chunk's space once: rays
// meet no-collide blocks and their neighbours where they are drawn.
class ScaledVoxelRaycastTest : public physicstest::PhysicsVoxelWorld {};

TEST_F(ScaledVoxelRaycastTest, NoCollideBlocksAndTheirNeighboursAreHitWhereTheyAre) {
    generator->bottomBlock = 0;
    chunkTemplate->transform().SetLocalScale(glm::vec3(2));
    StartPhysicsWorld(S);
    Chunk* chunk = ChunkManager::SpawnChunk(1, 0, 2)->GetComponent<Chunk>();
    ASSERT_TRUE(StepUntilIdle());
    chunk->SetVoxel({2, 2, 2}, kNoColliderBlock, true);
    chunk->SetVoxel({3, 2, 2}, 1, true);
    Step();
    SceneObject* child = chunk->Object().GetComponent<ChunkMeshCreator>()->noCollideCollider;
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->transform().lossyScale(), glm::vec3(2));

    for (Index block : {Index(2, 2, 2), Index(3, 2, 2)}) {
        const glm::vec3 origin = chunk->VoxelIndexToPosition(block) + glm::vec3(0.2f, 6, 0.4f);
        auto info = Engine::VoxelRaycast(origin, {0, -1, 0}, 20, false);
        ASSERT_TRUE(info) << block.ToString();
        EXPECT_EQ(info->chunk, chunk);
        EXPECT_EQ(info->index, block);
        ASSERT_TRUE(info->adjacentIndex);
        EXPECT_EQ(*info->adjacentIndex, Index(block.x, block.y + 1, block.z));
    }
}

// A trigger box sunk into a chunk's mesh (a creature landing in the ground) is a normal fixed step:
// chunk meshes are never trigger contacts, and a box beside it still is.
class TriggerProbe : public Behaviour<TriggerProbe> {
public:
    std::vector<Collider*> entered;
    void OnTriggerEntered(Collider& other) override { entered.push_back(&other); }
};

// The chunk's collider is a mesh of triangles to Bullet's contact test, like any other collider:
// a trigger half in the ground meets it and the box beside it, unless its layer is set apart.
TEST_F(VoxelRaycastTest, ATriggerInTheGroundMeetsTheChunkAndTheBoxBesideItAsTheLayersSay) {
    for (int x = 0; x < S; ++x)
        for (int z = 0; z < S; ++z) chunk->SetVoxel({x, 1, z}, 1, true);
    Step();
    SceneObject* probe = rt.CreateObject("probe");
    probe->transform().SetPosition(World({4, 1, 4}) + glm::vec3(0, 0.4f, 0));  // half inside the floor
    auto* trigger = probe->AddComponent<BoxCollider>();
    trigger->isTrigger = true;
    auto* seen = probe->AddComponent<TriggerProbe>();
    SceneObject* crate = rt.CreateObject("crate");
    crate->transform().SetPosition(World({4, 2, 4}) + glm::vec3(0.8f, 0, 0));
    crate->AddComponent<BoxCollider>();
    for (int i = 0; i < 5; ++i) Step();
    ASSERT_EQ(seen->entered.size(), 2u);
    std::vector<const SceneObject*> met;
    for (Collider* c : seen->entered) met.push_back(&c->Object());
    EXPECT_NE(std::find(met.begin(), met.end(), crate), met.end());
    EXPECT_NE(std::find(met.begin(), met.end(), &chunk->Object()), met.end());

    // Set apart from the chunks' layer, the probe meets only the crate when it comes back.
    crate->SetLayer(10);
    probe->SetLayer(9);
    PhysicsLayers::SetLayersCollide(9, chunk->Object().layer(), false);
    probe->transform().SetPosition(World({4, 1, 4}) + glm::vec3(0, 10, 0));
    for (int i = 0; i < 3; ++i) Step();  // a fixed step sees it away
    seen->entered.clear();
    probe->transform().SetPosition(World({4, 1, 4}) + glm::vec3(0, 0.4f, 0));
    for (int i = 0; i < 5; ++i) Step();
    ASSERT_EQ(seen->entered.size(), 1u);
    EXPECT_EQ(&seen->entered[0]->Object(), crate);
}

TEST_F(VoxelRaycastTest, ANonChunkColliderInFrontBlocksTheRayAndGivesNothing) {
    Place({5, 1, 5}, 1);
    const glm::vec3 above = World({5, 1, 5}) + glm::vec3(0, 3, 0);
    SceneObject* crate = rt.CreateObject("crate");
    crate->transform().SetPosition(above - glm::vec3(0, 1, 0));
    crate->AddComponent<BoxCollider>()->size = glm::vec3(0.5f);
    EXPECT_FALSE(Engine::VoxelRaycast(above, {0, -1, 0}, 10, false));
    // An extension object whose parent is not a chunk gives nothing either.
    SceneObject* stray = rt.CreateObject("stray");
    stray->AddComponent<BoxCollider>();
    stray->AddComponent<ChunkExtension>();
    stray->transform().SetPosition(above + glm::vec3(10, 0, 0));
    EXPECT_FALSE(Engine::VoxelRaycast(above + glm::vec3(10, 2, 0), {0, -1, 0}, 10, false));
    // Once the crate is gone the block is found.
    rt.Destroy(crate);
    auto info = Engine::VoxelRaycast(above, {0, -1, 0}, 10, false);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->index, Index(5, 1, 5));
}

TEST_F(VoxelRaycastTest, LayerMasksAndTheIgnoreRaycastLayer) {
    Place({3, 1, 3}, 1);
    const glm::vec3 origin = World({3, 1, 3}) + glm::vec3(0, 3, 0);
    const std::uint32_t chunkLayer = 1u << chunk->Object().layer();
    EXPECT_TRUE(Physics::Raycast(origin, {0, -1, 0}, 10, chunkLayer));
    EXPECT_FALSE(Physics::Raycast(origin, {0, -1, 0}, 10, Physics::kAllLayers & ~chunkLayer));
    chunk->Object().SetLayer(Physics::kIgnoreRaycastLayer);
    EXPECT_FALSE(Engine::VoxelRaycast(origin, {0, -1, 0}, 10, false));
    EXPECT_TRUE(Physics::Raycast(origin, {0, -1, 0}, 10, Physics::kAllLayers));
}

TEST_F(VoxelRaycastTest, SeeThroughContinuesStraightDownFromBelowTheHit) {
    // Glass above stone; the ray comes in sideways and the continuation drops onto the stone.
    chunk->SetVoxel({4, 1, 4}, 1, true);
    chunk->SetVoxel({4, 2, 4}, kGlassBlock, true);
    Step();
    const glm::vec3 glassSide = World({4, 2, 4}) + glm::vec3(-0.5f, 0.2f, 0.1f);
    const glm::vec3 origin = glassSide - glm::vec3(2, 0, 0);
    auto seen = Engine::VoxelRaycast(origin, {1, 0, 0}, 6, false);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->index, Index(4, 2, 4));
    auto through = Engine::VoxelRaycast(origin, {1, 0, 0}, 6, true);
    ASSERT_TRUE(through);
    EXPECT_EQ(through->index, Index(4, 1, 4));
    EXPECT_EQ(*through->adjacentIndex, Index(4, 2, 4));
    // The continuation starts 0.5 below the hit (y 1.7) with what is left of the range: 2 units
    // reach the glass, 0.2 more the stone below.
    EXPECT_TRUE(Engine::VoxelRaycast(origin, {1, 0, 0}, 2.3f, true));
    EXPECT_FALSE(Engine::VoxelRaycast(origin, {1, 0, 0}, 2.1f, true));
}

}  // namespace
}  // namespace kv
