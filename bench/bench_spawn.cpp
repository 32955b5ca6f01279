// A whole headless spawn sequence of spawn distance 8 (side 16, height range 4, as the game's
// settings but for the distance) with a generator that lays one layer of ground in every chunk,
// meshed by the real chunk mesher (no colliders), stepped frame by frame under the real budget
// at TargetFPS 60. Beside it the same sequence with TargetFPS 0: one unbounded slice, the floor
// for the work itself. Counters: chunks made per second (every registered chunk, neighbour-only
// ones included), meshed chunks per second, and the longest frame in frames of a 60 fps budget.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "tests/support/VoxelStatics.h"
#include "content/storage/ChunkDataFiles.h"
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

constexpr int kSide = 16;
constexpr int kSpawnDistance = 8;
constexpr double kFrameMs = 1000.0 / 60.0;

class GroundLayerGenerator : public Behaviour<GroundLayerGenerator, TerrainGenerator> {
public:
    void GenerateVoxelData() override {
        for (int z = 0; z < chunk->SideLength; ++z)
            for (int x = 0; x < chunk->SideLength; ++x) chunk->SetVoxelSimple(x, 0, z, 1);
    }
};


struct SequenceFigures {
    double seconds = 0;
    double longestSliceMs = 0;
    std::size_t chunks = 0;
    std::size_t meshed = 0;
    int frames = 0;
};

SequenceFigures RunSequence(int targetFps) {
    voxeltest::ResetVoxelStatics();
    SequenceFigures f;
    {
        Runtime rt;
        SceneObject* empty = rt.CreateTemplate("block_0");
        Voxel* air = empty->AddComponent<Voxel>();
        air->VTransparency = Transparency::transparent;
        air->VTexture = {{0.0f, 0.0f}};
        SceneObject* ground = rt.CreateTemplate("block_1");
        ground->AddComponent<Voxel>()->VTexture = {{1.0f, 0.0f}};

        SceneObject* chunkTemplate = rt.CreateTemplate("Chunk");
        chunkTemplate->AddComponent<Chunk>();
        chunkTemplate->AddComponent<Renderer>()->materials.push_back(Material{"blocks"});
        chunkTemplate->AddComponent<MeshHolder>();
        chunkTemplate->AddComponent<ChunkMeshCreator>();
        chunkTemplate->AddComponent<GroundLayerGenerator>();

        SceneObject* engineObject = rt.CreateObject("Engine");
        ChunkManager* manager = engineObject->AddComponent<ChunkManager>();
        manager->ChunkObject = chunkTemplate;
        auto engine = std::make_unique<Engine>();
        engine->lBlocks = {empty, ground};
        engine->lChunkSideLength = kSide;
        engine->lChunkSpawnDistance = kSpawnDistance;
        engine->lHeightRange = 4;
        engine->lChunkDespawnDistance = 2;
        engine->lTargetFPS = targetFps;
        engine->lGenerateMeshes = true;
        engine->lTextureUnit = 0.0625f;
        engineObject->AttachComponent(std::move(engine));
        rt.step(1.0 / 60.0);  // the manager starts

        using Clock = std::chrono::steady_clock;
        auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
        const auto start = Clock::now();
        ChunkManager::SpawnChunks(0, 0, 0);  // the first slice runs inside the request
        f.longestSliceMs = ms(Clock::now() - start);
        while (!(manager->Done && ChunkManager::ChunkUpdateQueue.empty() && !manager->ProcessChunkQueueLoopActive)) {
            const auto frameStart = Clock::now();
            rt.step(1.0 / 60.0);
            f.longestSliceMs = std::max(f.longestSliceMs, ms(Clock::now() - frameStart));
            ++f.frames;
        }
        f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        f.chunks = ChunkManager::Chunks.size();
        for (const auto& [index, chunk] : ChunkManager::Chunks) {
            const MeshHolder* holder = chunk->Object().GetComponent<MeshHolder>();
            if (holder && holder->HasMesh()) ++f.meshed;
        }
    }
    voxeltest::ResetVoxelStatics();
    return f;
}

void Report(benchmark::State& state, int targetFps) {
    RunSequence(targetFps);  // warm-up: first-use allocations of the mesher and the block table
    SequenceFigures total;
    for (auto _ : state) {
        SequenceFigures f = RunSequence(targetFps);
        state.SetIterationTime(f.seconds);
        total.seconds += f.seconds;
        total.longestSliceMs = std::max(total.longestSliceMs, f.longestSliceMs);
        total.chunks = f.chunks;
        total.meshed = f.meshed;
        total.frames = f.frames;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["chunks"] = static_cast<double>(total.chunks);
    state.counters["meshed"] = static_cast<double>(total.meshed);
    state.counters["frames"] = total.frames;
    state.counters["chunks_per_s"] = static_cast<double>(total.chunks) * runs / total.seconds;
    state.counters["meshed_per_s"] = static_cast<double>(total.meshed) * runs / total.seconds;
    state.counters["longest_slice_frames"] = total.longestSliceMs / kFrameMs;
}

void BM_SpawnSequenceBaseline_OneUnboundedSlice(benchmark::State& state) { Report(state, 0); }
BENCHMARK(BM_SpawnSequenceBaseline_OneUnboundedSlice)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SpawnSequence_Budget60Fps(benchmark::State& state) { Report(state, 60); }
BENCHMARK(BM_SpawnSequence_Budget60Fps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace kv
