// The cost of one idle frame with a loaded world (spawn distance 8, side 16, height range 4,
// one ground layer per chunk, meshed), per loaded chunk, beside an empty runtime's frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "tests/support/VoxelStatics.h"
#include "content/meshing/ChunkMeshCreator.h"
#include "content/terrain/TerrainGenerator.h"
#include "core/Chunk.h"
#include "core/ChunkManager.h"
#include "core/Engine.h"
#include "core/Voxel.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"

namespace kv {
namespace {

// The layer sits at local y 0 and ignores the chunk's index, so chunks at every height get the
// same 16 * 16 = 256 voxels of id 1.
class FloorGenerator : public Behaviour<FloorGenerator, TerrainGenerator> {
public:
    void GenerateVoxelData() override {
        for (int z = 0; z < chunk->SideLength; ++z)
            for (int x = 0; x < chunk->SideLength; ++x) chunk->SetVoxelSimple(x, 0, z, 1);
    }
};

void BM_IdleFrame_EmptyRuntime(benchmark::State& state) {
    Runtime rt;
    for (auto _ : state) rt.step(1.0 / 60.0);
}
BENCHMARK(BM_IdleFrame_EmptyRuntime)->Unit(benchmark::kMicrosecond);

void BM_IdleFrame_LoadedWorld(benchmark::State& state) {
    // SpawnChunks, Chunks and ChunkUpdateQueue are static, so whatever an earlier benchmark in
    // this process left there would leak into this world.
    voxeltest::ResetVoxelStatics();
    {
        Runtime rt;
        SceneObject* air = rt.CreateTemplate("block_0");
        air->AddComponent<Voxel>()->VTransparency = Transparency::transparent;
        SceneObject* ground = rt.CreateTemplate("block_1");
        ground->AddComponent<Voxel>();
        SceneObject* chunkTemplate = rt.CreateTemplate("Chunk");
        chunkTemplate->AddComponent<Chunk>();
        chunkTemplate->AddComponent<Renderer>()->materials.push_back(Material{"blocks"});
        chunkTemplate->AddComponent<MeshHolder>();
        chunkTemplate->AddComponent<ChunkMeshCreator>();
        chunkTemplate->AddComponent<FloorGenerator>();
        SceneObject* engineObject = rt.CreateObject("Engine");
        ChunkManager* manager = engineObject->AddComponent<ChunkManager>();
        manager->ChunkObject = chunkTemplate;
        // The settings are filled in before AttachComponent hands the engine over, so the object
        // never holds a half-configured one.
        auto engine = std::make_unique<Engine>();
        engine->lBlocks = {air, ground};
        engine->lChunkSideLength = 16;
        engine->lChunkSpawnDistance = 8;
        engine->lHeightRange = 4;
        engine->lChunkDespawnDistance = 2;
        engine->lTargetFPS = 0;
        engine->lGenerateMeshes = true;
        engineObject->AttachComponent(std::move(engine));
        rt.step(1.0 / 60.0);
        ChunkManager::SpawnChunks(0, 0, 0);
        // Stops once the manager is done and no chunk waits for an update. The cap of 100 frames
        // keeps a world that does not settle from hanging the run.
        for (int i = 0; i < 100 && !(manager->Done && ChunkManager::ChunkUpdateQueue.empty()); ++i) rt.step(1.0 / 60.0);
        // Ten more frames keep work left over from loading out of the timed loop.
        for (int i = 0; i < 10; ++i) rt.step(1.0 / 60.0);
        const double chunks = static_cast<double>(ChunkManager::Chunks.size());
        for (auto _ : state) rt.step(1.0 / 60.0);
        state.counters["chunks"] = chunks;
        // The rate is chunks * 1e-9 * iterations / time, and kInvert turns it over. With 1000
        // chunks and 50 us per frame: 1e-6 / 50e-6 = 0.02, inverted 50 ns per chunk.
        state.counters["ns_per_chunk"] =
            benchmark::Counter(chunks * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }
    // Runs after the inner scope has destroyed the runtime, so no live object still relies on the
    // statics being cleared.
    voxeltest::ResetVoxelStatics();
}
BENCHMARK(BM_IdleFrame_LoadedWorld)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kv
