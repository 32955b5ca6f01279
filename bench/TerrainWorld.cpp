/*
 * Builds a small generated world for benchmarks, entirely in code. Templates for blocks, collider
 * and chunk come first, because the chunk manager and the engine settings refer to them. Once the
 * engine is attached and has had a frame, the chunks are requested and frames are stepped until
 * their update queue is empty.
 */
#include "bench/TerrainWorld.h"

#include <memory>

#include "content/meshing/ChunkExtension.h"
#include "content/meshing/ChunkMeshCreator.h"
#include "content/terrain/ExampleTerrainGenerator.h"
#include "core/Chunk.h"
#include "core/Engine.h"
#include "core/Voxel.h"
#include "platform/Rendering.h"
#include "platform/physics/MeshCollider.h"

namespace kv::bench {

ChunkManager* LoadTerrainWorld(Runtime& rt, int across, double step) {
    SceneObject* air = rt.CreateTemplate("block_0");
    air->AddComponent<Voxel>()->VTransparency = Transparency::semiTransparent;
    SceneObject* ground = rt.CreateTemplate("block_1");
    ground->AddComponent<Voxel>();
    SceneObject* surface = rt.CreateTemplate("block_2");
    surface->AddComponent<Voxel>();

    SceneObject* noCollide = rt.CreateTemplate("ChunkCollider");
    noCollide->AddComponent<MeshCollider>();
    noCollide->AddComponent<ChunkExtension>();
    SceneObject* chunk = rt.CreateTemplate("Chunk");
    chunk->AddComponent<Chunk>()->ChunkCollider = noCollide;
    chunk->AddComponent<Renderer>()->materials.push_back(Material{"blocks"});
    chunk->AddComponent<MeshHolder>();
    chunk->AddComponent<ChunkMeshCreator>();
    chunk->AddComponent<ExampleTerrainGenerator>();
    chunk->AddComponent<MeshCollider>();

    SceneObject* engineObject = rt.CreateObject("Engine");
    ChunkManager* manager = engineObject->AddComponent<ChunkManager>();
    manager->ChunkObject = chunk;
    auto engine = std::make_unique<Engine>();
    // The list order follows the template names, block_0 to block_2.
    engine->lBlocks = {air, ground, surface};
    engine->lChunkSideLength = 16;
    engine->lChunkSpawnDistance = 1;
    engine->lHeightRange = 5;
    engine->lChunkDespawnDistance = 2;
    engine->lTargetFPS = 0;  // no budget: the world is made as fast as it can be
    engine->lGenerateMeshes = true;
    engine->lGenerateColliders = true;
    engine->lTextureUnit = 0.0625f;
    // All settings are filled in before the engine joins its object, so none of them changes once
    // it is attached.
    engineObject->AttachComponent(std::move(engine));
    rt.step(step);

    for (int x = 0; x < across; ++x)
        for (int y = 0; y < 5; ++y)
            for (int z = 0; z < across; ++z) ChunkManager::SpawnChunk(x, y, z);
    // The limit of 1000 frames ends the wait even if the queue never empties. With across = 8
    // there are 8 × 5 × 8 = 320 chunks to get through.
    for (int i = 0; i < 1000 && !ChunkManager::ChunkUpdateQueue.empty(); ++i) rt.step(step);
    rt.step(step);
    return manager;
}

}  // namespace kv::bench
