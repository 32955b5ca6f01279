#pragma once
// A small voxel world for tests: a block table of templates "block_<id>", a chunk template
// (Chunk, Renderer with one material, a layer generator; meshing on request) and the "Engine"
// object with ChunkManager and Engine. Statics are reset before and after every test.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <unordered_set>
#include <vector>

#include "content/storage/ChunkDataFiles.h"
#include "content/meshing/ChunkMeshCreator.h"
#include "content/terrain/TerrainGenerator.h"
#include "core/Chunk.h"
#include "core/ChunkManager.h"
#include "core/Engine.h"
#include "core/FrameBudget.h"
#include "interaction/ExampleInventory.h"
#include "core/Voxel.h"
#include "platform/Input.h"
#include "platform/PhysicsLayers.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "tests/support/VoxelStatics.h"

namespace kv::voxeltest {

using IndexSet = std::unordered_set<Index, IndexHash>;

// Fills the bottom voxel layer of every chunk with bottomBlock; 0 leaves chunks empty.
class LayerGenerator : public Behaviour<LayerGenerator, TerrainGenerator> {
public:
    std::uint16_t bottomBlock = 1;

    void GenerateVoxelData() override {
        if (bottomBlock == 0) return;
        for (int z = 0; z < chunk->SideLength; ++z)
            for (int x = 0; x < chunk->SideLength; ++x) chunk->SetVoxelSimple(x, 0, z, bottomBlock);
    }
};

// Says the budget is used up from the unitsPerSlice-th check after each restart on, so a routine
// does exactly that many units per slice. onCheck sees every check before it is answered.
class CountingBudgetClock final : public FrameBudgetClock {
public:
    explicit CountingBudgetClock(int unitsPerSlice) : unitsPerSlice(unitsPerSlice) {}

    int unitsPerSlice;
    int checksSinceRestart = 0;
    int restarts = 0;
    int totalChecks = 0;
    std::function<void()> onCheck;

    void Restart() override {
        checksSinceRestart = 0;
        ++restarts;
    }
    double ElapsedSeconds() override {
        ++checksSinceRestart;
        ++totalChecks;
        if (onCheck) onCheck();
        // Far past any finite budget, yet below the infinite one of TargetFPS 0.
        return checksSinceRestart >= unitsPerSlice ? 1e9 : 0.0;
    }
};


class VoxelWorldFixture : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    VoxelWorldFixture() {
        ResetVoxelStatics();
        chunkTemplate = rt.CreateTemplate("Chunk");
        chunkTemplate->AddComponent<Chunk>();
        chunkTemplate->AddComponent<Renderer>()->materials.push_back(Material{"blocks"});
        generator = chunkTemplate->AddComponent<LayerGenerator>();
        AddBlock(0, Transparency::transparent);
        AddBlock(1);
    }
    ~VoxelWorldFixture() override { ResetVoxelStatics(); }

    // The template of block id (made, with a Voxel, if missing); ids in between stay empty slots.
    SceneObject* AddBlock(std::uint16_t id, Transparency transparency = Transparency::solid) {
        if (blocks.size() <= id) blocks.resize(id + 1u, nullptr);
        if (!blocks[id]) {
            blocks[id] = rt.CreateTemplate("block");
            blocks[id]->AddComponent<Voxel>()->SetID(id);
        }
        blocks[id]->GetComponent<Voxel>()->VTransparency = transparency;
        return blocks[id];
    }

    // Gives the chunk template a real mesh builder and a mesh holder.
    void EnableMeshing() {
        chunkTemplate->AddComponent<MeshHolder>();
        chunkTemplate->AddComponent<ChunkMeshCreator>();
    }

    // Creates the "Engine" object (ChunkManager first, then Engine with these settings; configure
    // may change them) and runs one frame so the manager starts.
    void StartWorld(const std::function<void(Engine&)>& configure = {}) {
        engineObject = rt.CreateObject("Engine");
        manager = engineObject->AddComponent<ChunkManager>();
        manager->ChunkObject = chunkTemplate;
        auto engine = std::make_unique<Engine>();
        engine->lBlocks = blocks;
        engine->lChunkSideLength = 4;
        engine->lHeightRange = 8;
        engine->lChunkSpawnDistance = 1;
        engine->lChunkDespawnDistance = 2;
        engine->lTargetFPS = 60;
        engine->lMaxChunkSaves = 1;
        engine->lGenerateMeshes = true;
        if (configure) configure(*engine);
        engineObject->AttachComponent(std::move(engine));
        rt.step(kFrame);
    }

    // A chunk made directly from the template, outside any spawn sequence.
    Chunk* MakeChunk(const Index& index, glm::quat rotation = glm::quat(1, 0, 0, 0)) {
        return rt.Clone(*chunkTemplate, index.ToVector3(), rotation)->GetComponent<Chunk>();
    }

    // Puts a counting clock in place of the manager's stopwatch.
    CountingBudgetClock& UseCountingClock(int unitsPerSlice) {
        auto clock = std::make_shared<CountingBudgetClock>(unitsPerSlice);
        manager->frameStopwatch = clock;
        return *clock;
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) rt.step(kFrame);
    }
    // Steps until no spawn sequence runs and the queue is worked off; false if that never happens.
    bool StepUntilIdle(int maxFrames = 10000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (manager->Done && ChunkManager::ChunkUpdateQueue.empty() && !manager->ProcessChunkQueueLoopActive &&
                manager->SpawnQueue == 0)
                return true;
            rt.step(kFrame);
        }
        return false;
    }

    static bool HasMesh(const Chunk* c) {
        const MeshHolder* h = c ? c->Object().GetComponent<MeshHolder>() : nullptr;
        return h && h->HasMesh();
    }
    static Chunk* ChunkAt(int x, int y, int z) { return ChunkManager::GetChunkComponent(x, y, z); }
    // Indices of the registered chunks that show a mesh.
    static IndexSet MeshedChunks() {
        IndexSet out;
        for (const auto& [index, chunk] : ChunkManager::Chunks)
            if (HasMesh(chunk)) out.insert(index);
        return out;
    }

    Runtime rt;
    std::vector<SceneObject*> blocks;
    SceneObject* chunkTemplate = nullptr;
    LayerGenerator* generator = nullptr;  // the template's; copies take its fields
    SceneObject* engineObject = nullptr;
    ChunkManager* manager = nullptr;
};

}  // namespace kv::voxeltest
