// Terrain generation of one 16³ chunk where the surface crosses it, column by column (the
// generators) beside two voxel-by-voxel passes that give the same voxels: the reference pass, which
// takes each voxel's world position from the chunk's transform and samples both noises for every
// voxel, and the same with the transform's matrix built once (what the per-voxel noise alone
// costs). The generators' runs report their speed-up over both, measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "content/terrain/ExampleTerrainGenerator.h"
#include "content/terrain/ExampleTerrainGeneratorWithTrees.h"
#include "core/Chunk.h"
#include "core/ChunkManager.h"
#include "core/Engine.h"
#include "platform/PerlinNoise.h"
#include "platform/Random.h"
#include "platform/Runtime.h"
#include "tests/content/terrain/ReferenceTerrain.h"

namespace {

using namespace kv;
using Clock = std::chrono::steady_clock;

// The engine setting and both hand-written passes take this same seed, without which their voxels
// could not be compared.
constexpr int kSeed = 1234;

// The reference pass with the chunk's matrix built once instead of for every voxel.
void NoisePerVoxel(Chunk& chunk, int seed, bool trees) {
    const int side = Engine::ChunkSideLength;
    // Built once, before the loops, since nothing in the pass moves the chunk; what remains per
    // voxel is one matrix multiplication and the two noise samples.
    const glm::mat4 toWorld = chunk.transform().LocalToWorld();
    for (int x = 0; x < side; ++x)
        for (int y = 0; y < side; ++y)
            for (int z = 0; z < side; ++z) {
                const glm::vec3 p(toWorld * glm::vec4(glm::vec3(static_cast<float>(x), static_cast<float>(y),
                                                                static_cast<float>(z)), 1));
                // The seed shifts the place where the noise is sampled, so another seed reads
                // another part of the same noise field.
                const float X = p.x + static_cast<float>(seed);
                const float Z = p.z + static_cast<float>(seed);
                const float h = PerlinNoise((X * 0.01f) / 3, (Z * 0.01f) / 3) * 70.1f;
                const float t = PerlinNoise((X * 0.085f) / 3, (Z * 0.085f) / 3) * 9.1f;
                // World height counted in voxels, from the chunk index and not from the matrix: y
                // 5 in a chunk with index y 2 is 5 + 16 * 2 = 37.
                const float wy = static_cast<float>(y + side * chunk.ChunkIndex.y);
                // Both tests must hold, so t can only lower the ground below h, and a negative t
                // does not raise it. With h 40.5 and t 3, height 37 passes (40.5 > 40) and height
                // 38 does not (40.5 < 41).
                const bool surface = h > wy && h > wy + t;
                if (surface) chunk.SetVoxelSimple(x, y, z, 2);
                // The same test one voxel higher: if that passes too, this voxel is covered and
                // its 2 becomes 1. In the example above, height 36 turns into 1 and 37 stays 2.
                // Random::Value stands last in the else branch, so a number is drawn only for a
                // top voxel where a tree can fit; another order of conditions would use up more
                // numbers and give later voxels different trees.
                if (h > wy + 1 && h > wy + 1 + t)
                    chunk.SetVoxelSimple(x, y, z, 1);
                else if (trees && surface && reference::TreeCanFit(x, y, z) && Random::Value() < 0.01f)
                    reference::AddTree(chunk, x, y + 1, z);
            }
}

// One chunk of the column (0, cy, 0) at the height where most columns have their surface voxel.
template <class Generator>
class SurfaceChunk {
public:
    // The engine settings are global and are set before any chunk is made. Six chunks stacked from
    // index y -1 to 4 are then cloned, and the one with the most voxels of block 2 is kept for the
    // runs. Counting straight after Clone relies on the voxels being generated by then.
    SurfaceChunk() {
        Engine::ChunkSideLength = 16;
        Engine::ChunkScale = {1, 1, 1};
        Engine::SaveVoxelData = false;
        Engine::EnableMultiplayer = false;
        Engine::WorldSeed = kSeed;
        ChunkManager::Chunks.clear();
        SceneObject* tmpl = rt_.CreateTemplate("Chunk");
        tmpl->AddComponent<Chunk>();
        tmpl->AddComponent<Generator>();
        // Below any possible count, so the first chunk is taken even if it has no surface voxel
        // and chunk_ is set after the loop.
        long best = -1;
        for (int cy = -1; cy <= 4; ++cy) {
            Chunk* c = rt_.Clone(*tmpl, glm::vec3(0, cy, 0), glm::quat(1, 0, 0, 0))->GetComponent<Chunk>();
            const long surface = std::count(c->VoxelData.begin(), c->VoxelData.end(), 2);
            // On a tie the lower chunk stays, because a later one must have strictly more.
            if (surface > best) {
                best = surface;
                chunk_ = c;
            }
        }
        generator_ = chunk_->Object().GetComponent<Generator>();
        // Gives the runs a fixed starting point, however many random numbers were drawn while the
        // six chunks were made.
        Random::Seed(1);
    }
    // The body runs before the members are destroyed, so the global chunk table is emptied while
    // rt_ still exists.
    ~SurfaceChunk() { ChunkManager::Chunks.clear(); }

    void Columns() {
        Clear();
        generator_->GenerateVoxelData();
        // Makes the voxel buffer count as used, so the compiler cannot drop the work that filled
        // it.
        benchmark::DoNotOptimize(chunk_->VoxelData.data());
    }
    void Reference(bool trees) {
        Clear();
        reference::Landscape(*chunk_, kSeed, trees);
        benchmark::DoNotOptimize(chunk_->VoxelData.data());
    }
    void NoiseOnly(bool trees) {
        Clear();
        NoisePerVoxel(*chunk_, kSeed, trees);
        benchmark::DoNotOptimize(chunk_->VoxelData.data());
    }
    // Whether the three passes give the same voxels from the same random numbers.
    bool Agree(bool trees) {
        // Each pass starts from the same seed, since planting trees draws random numbers and the
        // passes would otherwise plant different ones.
        Random::Seed(9);
        Columns();
        // A copy is needed because all three passes write into the same VoxelData.
        const std::vector<std::uint16_t> columns = chunk_->VoxelData;
        Random::Seed(9);
        Reference(trees);
        const std::vector<std::uint16_t> reference = chunk_->VoxelData;
        Random::Seed(9);
        NoiseOnly(trees);
        return columns == reference && reference == chunk_->VoxelData;
    }
    std::string Label() const { return "chunk " + chunk_->ChunkIndex.ToString() + " seed " + std::to_string(kSeed); }

private:
    // Needed before each pass: NoisePerVoxel writes only solid voxels, so blocks of an earlier
    // run, trees included, would stay where it writes nothing.
    void Clear() { std::fill(chunk_->VoxelData.begin(), chunk_->VoxelData.end(), std::uint16_t{0}); }

    Runtime rt_;
    // Neither pointer owns anything; both refer to components of an object cloned through rt_.
    Chunk* chunk_ = nullptr;
    Generator* generator_ = nullptr;
};

// Mean time of one run. The first call is not timed, so cold caches do not count; 40 runs taking 2
// ms together give 50 µs.
template <class Pass>
double SecondsPerRun(Pass pass) {
    constexpr int kRuns = 40;
    pass();  // warm
    const auto start = Clock::now();
    for (int i = 0; i < kRuns; ++i) pass();
    return std::chrono::duration<double>(Clock::now() - start).count() / kRuns;
}

// Checks first that the passes agree, as a speed-up over a pass with another result would mean
// nothing. The two slower passes are timed before the benchmark loop, so their time is not part of
// the reported one.
template <class Generator>
void RunColumns(benchmark::State& state, bool trees) {
    SurfaceChunk<Generator> chunk;
    if (!chunk.Agree(trees)) {
        state.SkipWithError("the passes disagree");
        return;
    }
    const double reference = SecondsPerRun([&] { chunk.Reference(trees); });
    const double noiseOnly = SecondsPerRun([&] { chunk.NoiseOnly(trees); });
    // A separate clock around the loop, because the ratios below need the generator's mean time as
    // a number; iterations() is read after the loop, when it holds the runs done.
    const auto start = Clock::now();
    for (auto _ : state) chunk.Columns();
    const double columns =
        std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(state.iterations());
    state.counters["reference_us"] = reference * 1e6;
    state.counters["noise_per_voxel_us"] = noiseOnly * 1e6;
    // Above 1 the generator is faster: 300 µs against 50 µs gives 6.
    state.counters["x_vs_reference"] = reference / columns;
    state.counters["x_vs_noise_per_voxel"] = noiseOnly / columns;
    state.SetLabel(chunk.Label());
}

template <class Generator>
void RunReference(benchmark::State& state, bool trees) {
    SurfaceChunk<Generator> chunk;
    for (auto _ : state) chunk.Reference(trees);
    state.SetLabel(chunk.Label());
}

template <class Generator>
void RunNoiseOnly(benchmark::State& state, bool trees) {
    SurfaceChunk<Generator> chunk;
    for (auto _ : state) chunk.NoiseOnly(trees);
    state.SetLabel(chunk.Label());
}

// The generator type only fills the candidate chunks here, and so decides which one is picked; the
// timed work is the reference pass.
void BM_Terrain_ReferenceBaseline(benchmark::State& state) { RunReference<ExampleTerrainGenerator>(state, false); }
BENCHMARK(BM_Terrain_ReferenceBaseline)->Unit(benchmark::kMicrosecond);

void BM_Terrain_NoisePerVoxelBaseline(benchmark::State& state) { RunNoiseOnly<ExampleTerrainGenerator>(state, false); }
BENCHMARK(BM_Terrain_NoisePerVoxelBaseline)->Unit(benchmark::kMicrosecond);

// The flag tells the hand-written passes whether to plant trees and has to match the generator
// type, or Agree can fail and the benchmark is skipped with an error.
void BM_Terrain_ExampleTerrainGenerator(benchmark::State& state) {
    RunColumns<ExampleTerrainGenerator>(state, false);
}
BENCHMARK(BM_Terrain_ExampleTerrainGenerator)->Unit(benchmark::kMicrosecond);

void BM_Terrain_ReferenceBaselineWithTrees(benchmark::State& state) {
    RunReference<ExampleTerrainGeneratorWithTrees>(state, true);
}
BENCHMARK(BM_Terrain_ReferenceBaselineWithTrees)->Unit(benchmark::kMicrosecond);

void BM_Terrain_NoisePerVoxelBaselineWithTrees(benchmark::State& state) {
    RunNoiseOnly<ExampleTerrainGeneratorWithTrees>(state, true);
}
BENCHMARK(BM_Terrain_NoisePerVoxelBaselineWithTrees)->Unit(benchmark::kMicrosecond);

void BM_Terrain_ExampleTerrainGeneratorWithTrees(benchmark::State& state) {
    RunColumns<ExampleTerrainGeneratorWithTrees>(state, true);
}
BENCHMARK(BM_Terrain_ExampleTerrainGeneratorWithTrees)->Unit(benchmark::kMicrosecond);

}  // namespace
