#pragma once
// A voxel world with real colliders: the chunk template carries the mesher, a mesh collider and
// the no-collide child template; a PhysicsWorld serves the fixture's runtime.
#include "content/meshing/ChunkExtension.h"
#include "content/terrain/ExampleTerrainGenerator.h"
#include "tests/support/VoxelWorldFixture.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"

namespace kv::physicstest {

class PhysicsVoxelWorld : public voxeltest::VoxelWorldFixture {
protected:
    static constexpr std::uint16_t kNoColliderBlock = 3;  // collider none: a no-collide cube
    static constexpr std::uint16_t kGlassBlock = 4;       // collider cube, transparent

    PhysicsVoxelWorld() {
        EnableMeshing();
        chunkTemplate->AddComponent<MeshCollider>();
        noCollideTemplate = rt.CreateTemplate("ChunkCollider");
        noCollideTemplate->AddComponent<MeshCollider>();
        noCollideTemplate->AddComponent<ChunkExtension>();
        chunkTemplate->GetComponent<Chunk>()->ChunkCollider = noCollideTemplate;
        AddBlock(0, Transparency::semiTransparent);  // as in the game: see-through blocks show faces to air
        AddBlock(2);
        // A plant-like block: the floor under it keeps its face.
        AddBlock(kNoColliderBlock, Transparency::semiTransparent)->GetComponent<Voxel>()->VColliderType =
            ColliderType::none;
        AddBlock(kGlassBlock, Transparency::transparent);
    }

    // Starts the engine with colliders on; side S, border faces shown towards unloaded chunks.
    void StartPhysicsWorld(int side) {
        StartWorld([side](Engine& e) {
            e.lChunkSideLength = side;
            e.lGenerateColliders = true;
            e.lShowBorderFaces = true;
            e.lTargetFPS = 0;  // no slicing: a queue is worked off in one frame
        });
    }

    // Chunks made by the real noise generator instead of the layer generator.
    void UseGeneratedTerrain() {
        SceneObject* t = rt.CreateTemplate("Terrain Chunk");
        Chunk* c = t->AddComponent<Chunk>();
        c->ChunkCollider = noCollideTemplate;
        t->AddComponent<Renderer>()->materials.push_back(Material{"blocks"});
        t->AddComponent<ExampleTerrainGenerator>();
        t->AddComponent<MeshHolder>();
        t->AddComponent<ChunkMeshCreator>();
        t->AddComponent<MeshCollider>();
        manager->ChunkObject = t;
    }

    // Spawns the chunks of a box of chunk indices and builds every mesh and collider.
    std::vector<Chunk*> SpawnBox(Index lo, Index hi) {
        std::vector<Chunk*> out;
        for (int x = lo.x; x <= hi.x; ++x)
            for (int y = lo.y; y <= hi.y; ++y)
                for (int z = lo.z; z <= hi.z; ++z)
                    out.push_back(ChunkManager::SpawnChunk(x, y, z)->GetComponent<Chunk>());
        EXPECT_TRUE(StepUntilIdle());
        Step();  // the replaced no-collide children leave
        return out;
    }

    // World y of the top face of the highest solid voxel in the column at world (x, z); -1e9 if none.
    static float SurfaceY(int x, int z, int top) {
        for (int y = top; y >= 0; --y) {
            auto info = Engine::PositionToVoxelInfo(glm::vec3(x, y, z));
            if (info && info->GetVoxel() != 0 && info->GetVoxel() != Chunk::kNotLoaded) return y + 0.5f;
        }
        return -1e9f;
    }

    PhysicsWorld physics{rt};
    SceneObject* noCollideTemplate = nullptr;
};

}  // namespace kv::physicstest
