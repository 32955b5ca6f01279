// The load phase of the real game scene, headless: the real generator with trees, meshes and
// colliders (with the physics world the game runs with), saving on, a fresh world folder and the
// loader at (8, 40, 8) as the only loader (the world as a server runs it, without the player), stepped frame by frame under the game's budget (TargetFPS 60) from the
// first frame until every chunk is made and the update queue is worked off. Arguments: the spawn
// distance and the number of worker threads; 0 workers is the single-threaded path, the
// baseline, run in the same process. Counters: chunks made, chunks meshed, frames, chunks made
// ahead on the workers, the main thread's own processor time, the longest frame in frames of a
// 60 fps budget.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <unordered_set>

#include <time.h>

#include "tests/support/TempFolder.h"
#include "tests/support/VoxelStatics.h"
#include "core/Chunk.h"
#include "core/ChunkManager.h"
#include "core/ChunkPrefetch.h"
#include "core/Engine.h"
#include "game/GameScene.h"
#include "game/Scenes.h"
#include "platform/Files.h"
#include "platform/Random.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "platform/WorkerPool.h"
#include "platform/physics/PhysicsWorld.h"

namespace kv {
namespace {

constexpr double kFrameMs = 1000.0 / 60.0;

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct LoadFigures {
    double seconds = 0;
    double mainCpuSeconds = 0;  // of the main thread alone
    double longestFrameMs = 0;
    std::size_t chunks = 0, meshed = 0, prepared = 0;
    int frames = 0;
};

struct WalkFigures {
    double mainCpuSeconds = 0;  // of the main thread alone, over the walk
    double longestFrameMs = 0;
    std::size_t made = 0, removed = 0, reused = 0;  // reused: objects, children included
};

bool QueueWorkedOff(const ChunkManager* manager) {
    return manager && manager->Done && ChunkManager::ChunkUpdateQueue.empty() &&
           !manager->ProcessChunkQueueLoopActive && manager->SpawnQueue == 0;
}

// Loads the world at the distance given and, when walkFrames > 0, then moves the loader along
// +x at walkSpeed units a second for that many frames and until the queue is worked off again.
LoadFigures LoadWorld(int distance, int workers, int walkFrames = 0, float walkSpeed = 0,
                      WalkFigures* walk = nullptr) {
    test::TempFolder folder;
    Files::SetDataFolder(folder.Path() + "/data");
    voxeltest::ResetVoxelStatics();
    WorkerPool::SetSharedWorkers(workers);
    Random::Seed(2024);
    Engine::SetWorldName("load");
    GameSceneOptions::loaderPosition = glm::vec3(8, 40, 8);
    // The world without the player, as a server runs it: the player is a second loader, and a
    // sequence it cuts short would make the work depend on the pacing.
    GameSceneOptions::worldOnly = true;
    LoadFigures f;
    {
        Runtime rt;
        PhysicsWorld physics(rt);
        RegisterScenes(rt);
        rt.LoadSceneNow(kGameScene);
        Engine::ChunkSpawnDistance = distance;
        ChunkManager* manager = Engine::ChunkManagerInstance;
        const std::size_t preparedBefore = ChunkPrefetch::Taken;
        using Clock = std::chrono::steady_clock;
        auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
        const auto start = Clock::now();
        const double cpuStart = ThreadCpuSeconds();
        // The first frame starts the manager, the second the loader's sequence.
        for (;;) {
            const auto frameStart = Clock::now();
            rt.step(1.0 / 60.0);
            f.longestFrameMs = std::max(f.longestFrameMs, ms(Clock::now() - frameStart));
            ++f.frames;
            if (f.frames > 2 && QueueWorkedOff(manager)) break;
            if (f.frames > 100000) break;
        }
        f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        f.mainCpuSeconds = ThreadCpuSeconds() - cpuStart;
        f.chunks = ChunkManager::Chunks.size();
        f.prepared = ChunkPrefetch::Taken - preparedBefore;
        for (const auto& [index, chunk] : ChunkManager::Chunks) {
            const MeshHolder* holder = chunk->Object().GetComponent<MeshHolder>();
            if (holder && holder->HasMesh()) ++f.meshed;
        }
        if (walk && walkFrames > 0) {
            SceneObject* loader = rt.Find("World Loader");
            // Every chunk object seen, by id (a reused object has a new one); the count is taken
            // between frames and kept out of the time.
            std::unordered_set<std::uint64_t> seen;
            auto note = [&] {
                for (const auto& [index, chunk] : ChunkManager::Chunks) seen.insert(chunk->Object().Id());
            };
            note();
            const std::size_t chunksLoaded = seen.size();
            const std::size_t reusedBefore = rt.ReusedClones();
            for (int n = 0; n < walkFrames * 4; ++n) {
                if (n < walkFrames) loader->transform().Translate({walkSpeed / 60.0f, 0, 0});
                const auto frameStart = Clock::now();
                const double cpuBefore = ThreadCpuSeconds();
                rt.step(1.0 / 60.0);
                walk->mainCpuSeconds += ThreadCpuSeconds() - cpuBefore;
                walk->longestFrameMs = std::max(walk->longestFrameMs, ms(Clock::now() - frameStart));
                note();
                if (n >= walkFrames && QueueWorkedOff(manager)) break;
            }
            walk->made = seen.size() - chunksLoaded;
            walk->removed = seen.size() - ChunkManager::Chunks.size();
            walk->reused = rt.ReusedClones() - reusedBefore;
        }
    }
    GameSceneOptions::loaderPosition.reset();
    GameSceneOptions::worldOnly = false;
    voxeltest::ResetVoxelStatics();
    return f;
}

void BM_GameSceneLoad(benchmark::State& state) {
    ::setenv("KAVELT_ASSETS", KAVELT_ASSETS_DIR, 0);
    const int distance = static_cast<int>(state.range(0));
    const int workers = static_cast<int>(state.range(1));
    LoadWorld(distance, workers);  // warm-up: first-use tables of the mesher and the block table
    LoadFigures total;
    for (auto _ : state) {
        LoadFigures f = LoadWorld(distance, workers);
        state.SetIterationTime(f.seconds);
        total.longestFrameMs = std::max(total.longestFrameMs, f.longestFrameMs);
        total.mainCpuSeconds += f.mainCpuSeconds;
        total.chunks = f.chunks;
        total.meshed = f.meshed;
        total.prepared = f.prepared;
        total.frames = f.frames;
    }
    WorkerPool::SetSharedWorkers(WorkerPool::HardwareWorkers());
    state.counters["chunks"] = static_cast<double>(total.chunks);
    state.counters["meshed"] = static_cast<double>(total.meshed);
    state.counters["made_ahead"] = static_cast<double>(total.prepared);
    state.counters["frames"] = total.frames;
    state.counters["main_thread_ms"] = total.mainCpuSeconds * 1000 / static_cast<double>(state.iterations());
    state.counters["longest_frame_frames"] = total.longestFrameMs / kFrameMs;
    state.SetLabel(workers == 0 ? "single thread (baseline)" : std::to_string(workers) + " workers");
}
BENCHMARK(BM_GameSceneLoad)
    ->ArgNames({"distance", "workers"})
    ->Args({8, 0})
    ->Args({8, 1})
    ->Args({8, 14})
    ->Args({12, 0})
    ->Args({12, 1})
    ->Args({12, 14})
    ->Args({12, 2})
    ->Args({12, 4})
    ->Args({12, 7})
    ->Args({12, 3})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Walking after the load: the loader moves along +x at 32 units a second (two chunks) for 600
// frames, so that rows of chunks are made ahead and removed behind, then until the queue is
// worked off. Arguments: whether removed chunk objects are reused (0 is the baseline, every
// chunk cloned afresh) and the number of workers. Counters: the main thread's own processor
// time over the walk, chunks made and removed on it, objects built in kept storage, and the
// longest frame in frames of a 60 fps budget.
void BM_GameSceneWalk(benchmark::State& state) {
    ::setenv("KAVELT_ASSETS", KAVELT_ASSETS_DIR, 0);
    const bool reuse = state.range(0) != 0;
    const int workers = static_cast<int>(state.range(1));
    GameSceneOptions::reuseChunkObjects = reuse;
    WalkFigures warmUp;
    LoadWorld(8, workers, 120, 32, &warmUp);
    WalkFigures total;
    for (auto _ : state) {
        WalkFigures w;
        LoadWorld(8, workers, 600, 32, &w);
        state.SetIterationTime(w.mainCpuSeconds);
        total.mainCpuSeconds += w.mainCpuSeconds;
        total.longestFrameMs = std::max(total.longestFrameMs, w.longestFrameMs);
        total.made = w.made;
        total.removed = w.removed;
        total.reused = w.reused;
    }
    GameSceneOptions::reuseChunkObjects = true;
    WorkerPool::SetSharedWorkers(WorkerPool::HardwareWorkers());
    state.counters["made"] = static_cast<double>(total.made);
    state.counters["removed"] = static_cast<double>(total.removed);
    state.counters["reused_objects"] = static_cast<double>(total.reused);
    state.counters["longest_frame_frames"] = total.longestFrameMs / kFrameMs;
    state.SetLabel(std::string(reuse ? "objects reused" : "cloned afresh (baseline)") + ", " +
                   std::to_string(workers) + " workers");
}
BENCHMARK(BM_GameSceneWalk)
    ->ArgNames({"reuse", "workers"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 14})
    ->Args({1, 14})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace kv
