// Physics on generated terrain (side 16, 3 × 5 × 3 chunks with real colliders): rebuilding a
// surface chunk after one block edit with its Bullet collider, beside the mesh build alone and
// the collider shape alone; one voxel raycast of range 5 beside the bare physics ray; one frame
// of CharacterController.Move on the terrain beside one bare ray, with the default step and with
// the player's step of one block; the physics part of one fixed step with the terrain loaded.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include "tests/support/VoxelStatics.h"
#include "bench/TerrainWorld.h"
#include "content/storage/ChunkDataFiles.h"
#include "content/meshing/ChunkMeshCreator.h"
#include "core/Chunk.h"
#include "core/ChunkManager.h"
#include "core/Engine.h"
#include "core/Voxel.h"
#include "platform/physics/MeshCollider.h"
#include "platform/PhysicsLayers.h"
#include "platform/Runtime.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"

namespace kv {
namespace {

constexpr int kSide = 16;


// The loaded terrain, with the world position of a surface point in the middle of it.
struct Terrain {
    Terrain() {
        voxeltest::ResetVoxelStatics();
        manager = bench::LoadTerrainWorld(rt, 3, 1.0 / 60.0);
        physics.UpdateShapes();

        // The highest solid voxel of the middle column and its chunk.
        const int cx = kSide + kSide / 2, cz = kSide + kSide / 2;
        for (int y = 5 * kSide - 1; y >= 0; --y) {
            auto info = Engine::PositionToVoxelInfo(glm::vec3(cx, y, cz));
            if (info && info->GetVoxel() != 0 && info->GetVoxel() != Chunk::kNotLoaded) {
                surfacePoint = glm::vec3(cx, y + 0.5f, cz);
                surfaceChunk = info->chunk;
                surfaceVoxel = info->index;
                break;
            }
        }
    }
    ~Terrain() {
        manager = nullptr;
        voxeltest::ResetVoxelStatics();
    }

    Runtime rt;
    PhysicsWorld physics{rt};
    ChunkManager* manager = nullptr;
    Chunk* surfaceChunk = nullptr;
    Index surfaceVoxel;
    glm::vec3 surfacePoint{0};
};

// One block edit at the surface, toggled so that every rebuild sees a change.
void Edit(Terrain& t, bool& placed) {
    t.surfaceChunk->SetVoxelSimple(t.surfaceVoxel.x, t.surfaceVoxel.y, t.surfaceVoxel.z, placed ? 2 : 0);
    placed = !placed;
}

void BM_SurfaceChunkMeshBuild(benchmark::State& state) {
    Terrain t;
    if (!t.surfaceChunk) return state.SkipWithError("no surface");
    ChunkMeshCreator* mesher = t.surfaceChunk->Object().GetComponent<ChunkMeshCreator>();
    bool placed = false;
    for (auto _ : state) {
        Edit(t, placed);
        mesher->RebuildMesh();
    }
}
BENCHMARK(BM_SurfaceChunkMeshBuild)->Unit(benchmark::kMicrosecond);

void BM_SurfaceChunkMeshAndColliderRebuild(benchmark::State& state) {
    Terrain t;
    if (!t.surfaceChunk) return state.SkipWithError("no surface");
    ChunkMeshCreator* mesher = t.surfaceChunk->Object().GetComponent<ChunkMeshCreator>();
    const MeshCollider* collider = t.surfaceChunk->Object().GetComponent<MeshCollider>();
    bool placed = false;
    for (auto _ : state) {
        Edit(t, placed);
        mesher->RebuildMesh();
        t.physics.UpdateShapes();
    }
    state.counters["triangles"] =
        collider->SharedMesh() ? static_cast<double>(collider->SharedMesh()->GetTriangles(0).size() / 3) : 0;
}
BENCHMARK(BM_SurfaceChunkMeshAndColliderRebuild)->Unit(benchmark::kMicrosecond);

void BM_SurfaceChunkColliderShapeOnly(benchmark::State& state) {
    Terrain t;
    if (!t.surfaceChunk) return state.SkipWithError("no surface");
    MeshCollider* collider = t.surfaceChunk->Object().GetComponent<MeshCollider>();
    std::shared_ptr<const Mesh> mesh = collider->SharedMesh();
    for (auto _ : state) {
        collider->SetMesh(mesh);
        t.physics.UpdateShapes();
    }
}
BENCHMARK(BM_SurfaceChunkColliderShapeOnly)->Unit(benchmark::kMicrosecond);

const glm::vec3 kLook = glm::normalize(glm::vec3(0.3f, -1, 0.2f));

void BM_PhysicsRaycastRange5(benchmark::State& state) {
    Terrain t;
    const glm::vec3 eye = t.surfacePoint + glm::vec3(0, 1.6f, 0);
    int hits = 0;
    for (auto _ : state) {
        auto hit = Physics::Raycast(eye, kLook, 5);
        hits += hit.has_value();
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PhysicsRaycastRange5)->Unit(benchmark::kMicrosecond);

// The cursor ray: 9999.9 long, nearly level, across the whole loaded terrain.
void BM_VoxelRaycastCursorAcrossTerrain(benchmark::State& state) {
    Terrain t;
    const glm::vec3 eye = t.surfacePoint + glm::vec3(-20, 3, -20);
    const glm::vec3 dir = glm::normalize(glm::vec3(1, -0.08f, 1));
    int hits = 0;
    for (auto _ : state) {
        auto info = Engine::VoxelRaycast(eye, dir, 9999.9f, false);
        hits += info.has_value();
        benchmark::DoNotOptimize(info);
    }
    state.counters["hit"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_VoxelRaycastCursorAcrossTerrain)->Unit(benchmark::kMicrosecond);

void BM_VoxelRaycastRange5(benchmark::State& state) {
    Terrain t;
    const glm::vec3 eye = t.surfacePoint + glm::vec3(0, 1.6f, 0);
    int hits = 0;
    for (auto _ : state) {
        auto info = Engine::VoxelRaycast(eye, kLook, 5, false);
        hits += info.has_value();
        benchmark::DoNotOptimize(info);
    }
    state.counters["hit"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_VoxelRaycastRange5)->Unit(benchmark::kMicrosecond);

void WalkOnTerrain(benchmark::State& state, float stepOffset) {
    Terrain t;
    t.physics.UseReferenceQueries(state.range(0) != 0);  // 1: the baseline, every query in full
    SceneObject* player = t.rt.CreateObject("player");
    player->transform().SetPosition(t.surfacePoint + glm::vec3(0, 1.1f, 0));
    auto* cc = player->AddComponent<CharacterController>();
    cc->radius = 0.4f;
    cc->stepOffset = stepOffset;
    for (int i = 0; i < 20; ++i) cc->Move({0, -0.2f, 0});
    // One frame at walking speed (5 units per second at 60 frames) with the downward push,
    // turning around every 60 frames so the walk stays on the loaded terrain.
    int frame = 0, grounded = 0;
    for (auto _ : state) {
        const float dir = (frame++ / 60) % 2 ? -1.0f : 1.0f;
        cc->Move(glm::vec3(0.07f * dir, -0.02f, 0.04f * dir));
        grounded += cc->isGrounded();
    }
    state.counters["grounded"] = static_cast<double>(grounded) / static_cast<double>(state.iterations());
}

void BM_CharacterControllerMoveOnTerrain(benchmark::State& state) { WalkOnTerrain(state, 0.3f); }
BENCHMARK(BM_CharacterControllerMoveOnTerrain)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
// The same walk with the player's step of one block ("Auto step"), beside the plain one above.
void BM_CharacterControllerMoveOnTerrainStepUp(benchmark::State& state) { WalkOnTerrain(state, 1.05f); }
BENCHMARK(BM_CharacterControllerMoveOnTerrainStepUp)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What every fixed step costs with the terrain loaded: following every collider's transform
// (none moved) and looking for trigger overlaps (none here), beside one bare ray.
void BM_PhysicsFixedStepOnTerrain(benchmark::State& state) {
    Terrain t;
    for (auto _ : state) t.physics.AfterFixedStep();
    state.counters["colliders"] = static_cast<double>(t.physics.ColliderCount());
}
BENCHMARK(BM_PhysicsFixedStepOnTerrain)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kv
