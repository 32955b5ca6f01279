#pragma once
// Puts every static of the voxel world back to a fresh process's values, so tests and
// benchmarks can build one world after another in one process.
#include <glm/glm.hpp>

#include "content/ChunkDataFiles.h"
#include "core/Chunk.h"
#include "core/ChunkManager.h"
#include "core/Engine.h"
#include "interaction/ExampleInventory.h"
#include "platform/Input.h"
#include "platform/PhysicsLayers.h"
#include "platform/Rendering.h"

namespace kv::voxeltest {

inline void ResetVoxelStatics() {
    Engine::Blocks.clear();
    Engine::BlocksPath.clear();
    Engine::HeightRange = 0;
    Engine::ChunkSpawnDistance = 0;
    Engine::ChunkSideLength = 0;
    Engine::ChunkDespawnDistance = 0;
    Engine::TargetFPS = 0;
    Engine::MaxChunkSaves = 0;
    Engine::MaxChunkDataRequests = 0;
    Engine::EnableMultiplayer = false;
    Engine::SaveVoxelData = false;
    Engine::GenerateMeshes = false;
    Engine::EnableChunkTimeout = false;
    Engine::ChunkTimeout = 0;
    Engine::SquaredSideLength = 0;
    Engine::WorldName.clear();
    Engine::WorldPath.clear();
    Engine::WorldSeed = 1;  // generators never look for a seed file
    Engine::KaveltNetwork = nullptr;
    Engine::EngineInstance = nullptr;
    Engine::ChunkManagerInstance = nullptr;
    Engine::ChunkScale = glm::vec3(1);
    Engine::Initialized = false;
    ChunkManager::Chunks.clear();
    ChunkManager::ChunkUpdateQueue.clear();
    ChunkManager::ChunksToDestroy.clear();
    ChunkManager::SavesThisFrame = 0;
    ChunkManager::SpawningChunks = false;
    ChunkManager::StopSpawning = false;
    ChunkManager::Initialized = false;
    Chunk::CurrentChunkDataRequests = 0;
    ChunkDataFiles::SavingChunks = false;
    ChunkDataFiles::ResetTables();
    ExampleInventory::HeldBlock = 0;
    Input::Reset();
    PhysicsLayers::Reset();              // start-up sets layer 26 to collide with nothing
    GraphicsSettings::antiAliasing = 0;  // start-up warns when it is on
}

}  // namespace kv::voxeltest
