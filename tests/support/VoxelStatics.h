#pragma once
// Puts every static of the voxel world back to a fresh process's values (the settings through
// their table, so none is forgotten), so tests and
// benchmarks can build one world after another in one process.
#include <variant>

#include <glm/glm.hpp>

#include "content/storage/ChunkDataFiles.h"
#include "core/Chunk.h"
#include "core/ChunkManager.h"
#include "core/Engine.h"
#include "core/EngineSettings.h"
#include "interaction/ExampleInventory.h"
#include "platform/Input.h"
#include "platform/PhysicsLayers.h"
#include "platform/Rendering.h"

namespace kv::voxeltest {

inline void ResetVoxelStatics() {
    Engine::Blocks.clear();
    for (const EngineSetting& setting : EngineSettingTable())
        std::visit([](const auto& b) { *b.published = {}; }, setting.value);
    Engine::EnableChunkTimeout = false;
    Engine::SquaredSideLength = 0;
    Engine::WorldName.clear();
    Engine::WorldPath.clear();
    Engine::WorldSeed = 1;  // generators never look for a seed file
    Engine::KaveltNetwork = nullptr;
    Engine::EngineInstance = nullptr;
    Engine::ChunkManagerInstance = nullptr;
    // The storage as the game scene wires it: the region files of the world folder.
    Engine::Store = &ChunkDataFiles::World();
    ChunkDataFiles::SetRegionStore(nullptr);
    Engine::ChunkScale = glm::vec3(1);
    Engine::Initialized = false;
    ChunkManager::Chunks.clear();
    ChunkManager::ChunkUpdateQueue.clear();
    ChunkManager::ChunksToDestroy.clear();
    ChunkManager::SavesThisFrame = 0;
    ChunkManager::SpawningChunks = false;
    ChunkManager::StopSpawning = false;
    ChunkManager::Initialized = false;
    ChunkPacing::replayable = false;
    Chunk::CurrentChunkDataRequests = 0;
    ChunkDataFiles::SavingChunks = false;
    ChunkDataFiles::ResetTables();
    ExampleInventory::HeldBlock = 0;
    Input::Reset();
    PhysicsLayers::Reset();              // start-up sets layer 26 to collide with nothing
    GraphicsSettings::antiAliasing = 0;  // start-up warns when it is on
}

}  // namespace kv::voxeltest
