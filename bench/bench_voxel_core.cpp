// Chunk voxel access: GetVoxel inside a chunk and across a border, SetVoxel with rebuild flags,
// each beside the same access done by hand on plain arrays.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "content/terrain/TerrainGenerator.h"
#include "core/Chunk.h"
#include "core/ChunkManager.h"
#include "core/Engine.h"
#include "platform/Runtime.h"

namespace kv {
namespace {

// Must stay a power of two: the raw neighbour read gets local coordinates with the mask kSide - 1.
constexpr int kSide = 16;
constexpr std::size_t kVoxels = kSide * kSide * kSide;
constexpr std::size_t kCoords = 4096;  // a power of two: the loop index wraps with a mask

// Ground below y 8, block 2 on top: enough variety that reads are not all equal.
class BenchGenerator : public Behaviour<BenchGenerator, TerrainGenerator> {
public:
    void GenerateVoxelData() override {
        // y is local to the chunk, so every chunk of the world gets the same voxels. Above y 8 the
        // block depends on x + z: x 4 and z 3 give 7 % 3 = 1.
        for (int z = 0; z < kSide; ++z)
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x)
                    chunk->SetVoxelSimple(x, y, z, static_cast<std::uint16_t>(y < 8 ? 1 : y == 8 ? 2 : (x + z) % 3));
    }
};

// Relative to the origin chunk; a component outside 0 to 15 means a voxel of a neighbour.
struct Coord {
    int x, y, z;
};

// Deterministic pseudo-random coordinates inside one chunk.
std::vector<Coord> InsideCoords() {
    std::vector<Coord> out(kCoords);
    std::uint32_t s = 12345;
    // A linear congruential step that wraps at 32 bits. The upper half of s is used because the
    // low bits of such a generator repeat after short periods.
    auto next = [&s] {
        s = s * 1664525u + 1013904223u;
        return static_cast<int>((s >> 16) % kSide);
    };
    // Braces evaluate from left to right, so x, y and z take their numbers in a fixed order and
    // each benchmark gets the same list.
    for (Coord& c : out) c = {next(), next(), next()};
    return out;
}

// The same coordinates moved one chunk along one axis: every access follows one link.
std::vector<Coord> AcrossCoords() {
    std::vector<Coord> out = InsideCoords();
    for (std::size_t i = 0; i < out.size(); ++i) {
        // The axis changes with each entry and the direction after every three: entries 0 to 2 go
        // +16 in x, y and z, entries 3 to 5 go -16. An x of 5 becomes 21 or -11, so the six face
        // neighbours are visited in turn.
        int* axis = i % 3 == 0 ? &out[i].x : i % 3 == 1 ? &out[i].y : &out[i].z;
        *axis += (i / 3) % 2 == 0 ? kSide : -kSide;
    }
    return out;
}

// A 3 × 3 × 3 block of linked chunks around the origin chunk.
struct World {
    Runtime rt;
    Chunk* origin = nullptr;

    // The settings come before the chunks that are made under them.
    World() {
        Engine::ChunkSideLength = kSide;
        Engine::WorldSeed = 1;  // no seed file
        Engine::EnableMultiplayer = false;
        Engine::SaveVoxelData = false;
        SceneObject* tmpl = rt.CreateTemplate("Chunk");
        tmpl->AddComponent<Chunk>();
        tmpl->AddComponent<BenchGenerator>();
        for (int x = -1; x <= 1; ++x)
            for (int y = -1; y <= 1; ++y)
                for (int z = -1; z <= 1; ++z)
                    rt.Clone(*tmpl, glm::vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)),
                             glm::quat(1, 0, 0, 0));
        // A second pass, so that all 27 chunks exist before any of them looks for its neighbours.
        for (auto& [index, chunk] : ChunkManager::Chunks) chunk->GetNeighbors();
        // The centre chunk is the one with a neighbour on every side, so a step of one chunk along
        // any axis stays inside the block.
        origin = ChunkManager::GetChunkComponent(0, 0, 0);
    }
};

// x runs fastest, then y, then z: (3, 2, 1) is 3 + 32 + 256 = 291.
std::size_t Raw(int x, int y, int z) { return static_cast<std::size_t>(x + y * kSide + z * kSide * kSide); }

// ---- reads ----------------------------------------------------------------------------------

void BM_VoxelRead_RawArray(benchmark::State& state) {
    World w;
    // A copy of the chunk's voxels, so the baseline reads the same values without going through
    // Chunk.
    const std::vector<std::uint16_t> voxels = w.origin->VoxelData;
    const std::vector<Coord> coords = InsideCoords();
    std::size_t i = 0;
    for (auto _ : state) {
        const Coord& c = coords[i++ & (kCoords - 1)];
        benchmark::DoNotOptimize(voxels[Raw(c.x, c.y, c.z)]);
    }
    state.SetLabel("baseline");
}

void BM_GetVoxel_Inside(benchmark::State& state) {
    World w;
    const Chunk& chunk = *w.origin;
    // The same coordinates as in the raw read, so the difference between the two is what GetVoxel
    // adds.
    const std::vector<Coord> coords = InsideCoords();
    std::size_t i = 0;
    for (auto _ : state) {
        const Coord& c = coords[i++ & (kCoords - 1)];
        benchmark::DoNotOptimize(chunk.GetVoxel(c.x, c.y, c.z));
    }
}

// The neighbour lookup by hand: the chunk from a 3 × 3 × 3 table, then the local entry.
void BM_VoxelRead_RawNeighbourArrays(benchmark::State& state) {
    World w;
    // Filled once, outside the timed loop. The offsets -1 to 1 are moved to 0 to 2, so the origin
    // chunk sits at 1 + 3 + 9 = 13.
    std::array<const std::uint16_t*, 27> arrays{};
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            for (int z = -1; z <= 1; ++z)
                arrays[static_cast<std::size_t>((x + 1) + (y + 1) * 3 + (z + 1) * 9)] =
                    ChunkManager::GetChunkComponent(x, y, z)->VoxelData.data();
    const std::vector<Coord> coords = AcrossCoords();
    std::size_t i = 0;
    for (auto _ : state) {
        const Coord& c = coords[i++ & (kCoords - 1)];
        // kSide is added before dividing because integer division rounds towards zero: -11 / 16
        // would give 0, the same as 5 / 16. With it, -11 gives 0, 5 gives 1 and 21 gives 2.
        const int cx = (c.x + kSide) / kSide, cy = (c.y + kSide) / kSide, cz = (c.z + kSide) / kSide;
        const std::uint16_t* a = arrays[static_cast<std::size_t>(cx + cy * 3 + cz * 9)];
        // The mask also works for negative values: -11 and 21 both give the local coordinate 5.
        benchmark::DoNotOptimize(a[Raw(c.x & (kSide - 1), c.y & (kSide - 1), c.z & (kSide - 1))]);
    }
    state.SetLabel("baseline");
}

void BM_GetVoxel_AcrossBorder(benchmark::State& state) {
    World w;
    const Chunk& chunk = *w.origin;
    const std::vector<Coord> coords = AcrossCoords();
    std::size_t i = 0;
    for (auto _ : state) {
        const Coord& c = coords[i++ & (kCoords - 1)];
        benchmark::DoNotOptimize(chunk.GetVoxel(c.x, c.y, c.z));
    }
}

// ---- writes ---------------------------------------------------------------------------------

void BM_VoxelWrite_RawArray(benchmark::State& state) {
    World w;
    // Writes go to a copy, so the chunk itself is not changed.
    std::vector<std::uint16_t> voxels = w.origin->VoxelData;
    const std::vector<Coord> coords = InsideCoords();
    std::size_t i = 0;
    for (auto _ : state) {
        const Coord& c = coords[i & (kCoords - 1)];
        // i moves on here and not where the coordinate is picked, so place and value come from the
        // same step; the values run from 0 to 7.
        voxels[Raw(c.x, c.y, c.z)] = static_cast<std::uint16_t>(i++ & 7);
        // Makes the compiler treat memory as read at this point, so it cannot leave out or merge
        // the stores.
        benchmark::ClobberMemory();
    }
    state.SetLabel("baseline");
}

// updateMesh true: the chunk and, for voxels on its faces, the touching neighbours are flagged.
void BM_SetVoxel_Flags(benchmark::State& state) {
    World w;
    Chunk& chunk = *w.origin;
    const std::vector<Coord> coords = InsideCoords();
    std::size_t i = 0;
    for (auto _ : state) {
        const Coord& c = coords[i & (kCoords - 1)];
        // The loop does not step the runtime, so the measured time is that of the call itself.
        chunk.SetVoxel(c.x, c.y, c.z, static_cast<std::uint16_t>(i++ & 7), true);
        benchmark::ClobberMemory();
    }
}

// Writes through the origin chunk to voxels that lie in its six face neighbours, with the same
// values as the benchmark above.
void BM_SetVoxel_AcrossBorderFlags(benchmark::State& state) {
    World w;
    Chunk& chunk = *w.origin;
    const std::vector<Coord> coords = AcrossCoords();
    std::size_t i = 0;
    for (auto _ : state) {
        const Coord& c = coords[i & (kCoords - 1)];
        chunk.SetVoxel(c.x, c.y, c.z, static_cast<std::uint16_t>(i++ & 7), true);
        benchmark::ClobberMemory();
    }
}

// Benchmarks run in the order they are registered, so each baseline is printed just before the
// access it is compared with.
BENCHMARK(BM_VoxelRead_RawArray);
BENCHMARK(BM_GetVoxel_Inside);
BENCHMARK(BM_VoxelRead_RawNeighbourArrays);
BENCHMARK(BM_GetVoxel_AcrossBorder);
BENCHMARK(BM_VoxelWrite_RawArray);
BENCHMARK(BM_SetVoxel_Flags);
BENCHMARK(BM_SetVoxel_AcrossBorderFlags);

}  // namespace
}  // namespace kv
