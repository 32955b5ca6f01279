#include "content/terrain/ExampleTerrainGeneratorWithTrees.h"

#include <vector>

#include "content/terrain/NoiseLandscape.h"
#include "content/terrain/PreparedLandscape.h"
#include "core/Chunk.h"
#include "core/Engine.h"
#include "platform/Random.h"

namespace kv {

int ExampleTerrainGeneratorWithTrees::Side() const {
    // The chunk's own side sizes its array; it is the engine's side at the chunk's creation.
    return chunk ? chunk->SideLength : Engine::ChunkSideLength;
}

bool ExampleTerrainGeneratorWithTrees::TreeCanFit(int x, int y, int z) const {
    const int side = Side();
    return x >= 1 && x <= side - 2 && z >= 1 && z <= side - 2 && y + 5 < side;
}

void ExampleTerrainGeneratorWithTrees::AddTree(int x, int y, int z) {
    if (!chunk) return;
    // Cells outside the chunk are skipped: the direct writes have no border checks of their own.
    auto put = [this](int px, int py, int pz, std::uint16_t id) {
        if (chunk->Inside(px, py, pz)) chunk->SetVoxelSimple(px, py, pz, id);
    };
    for (int i = 0; i < 4; ++i) put(x, y + i, z, kTrunkBlock);
    for (int i = 2; i <= 3; ++i)
        for (int dx = -1; dx <= 1; ++dx)
            for (int dz = -1; dz <= 1; ++dz)
                if (dx != 0 || dz != 0) put(x + dx, y + i, z + dz, kLeavesBlock);
    chunk->SetVoxel(x, y + 4, z, kLeavesBlock, false);
}

void ExampleTerrainGeneratorWithTrees::PlantTree(const NoiseLandscape& landscape, int x, int y, int z) {
    AddTree(x, y + 1, z);
    // Pass order is x, then y, then z. Cells after the root in that order are visited again
    // and take the terrain's id wherever the terrain writes one; cells before it keep the tree.
    const int side = landscape.Side();
    auto order = [side](int px, int py, int pz) { return (static_cast<long long>(px) * side + py) * side + pz; };
    const long long root = order(x, y, z);
    for (int dx = -1; dx <= 1; ++dx)
        for (int i = 1; i <= 5; ++i)
            for (int dz = -1; dz <= 1; ++dz) {
                const bool inTree = (dx == 0 && dz == 0) || i == 3 || i == 4;
                const int cx = x + dx, cy = y + i, cz = z + dz;
                if (!inTree || !chunk->Inside(cx, cy, cz) || order(cx, cy, cz) < root) continue;
                if (const std::uint16_t id = landscape.TerrainAt(cx, cy, cz)) chunk->SetVoxelSimple(cx, cy, cz, id);
            }
}

std::shared_ptr<PreparedChunkData> ExampleTerrainGeneratorWithTrees::PrepareFill(const ChunkPlacement& placement) const {
    if (Engine::WorldSeed == 0) return nullptr;  // the chunk will look for its seed first
    std::shared_ptr<PreparedLandscape> fill = PreparedLandscape::Make(placement, Engine::WorldSeed);
    fill->findTreeCandidates = true;
    return fill;
}

void ExampleTerrainGeneratorWithTrees::GenerateVoxelData() {
    if (!chunk) return;
    if (auto prepared = ChunkPrefetch::Take<PreparedLandscape>(chunk->ChunkIndex); prepared && prepared->Fits(*chunk, seed)) {
        chunk->VoxelData.swap(prepared->voxels);
        knownEmpty_ = prepared->empty;  // trees grow only on surface voxels, which are not 0
        PlantTrees(prepared->landscape, &prepared->treeCandidates);
        PreparedLandscape::Recycle(std::move(prepared));
        return;
    }
    chunk->EnsureVoxelData();
    NoiseLandscape landscape;
    if (!landscape.Sample(*chunk, seed)) {
        NoiseLandscape::PerVoxelPass(*chunk, seed, [this](int x, int y, int z) {
            if (TreeCanFit(x, y, z) && Random::Value() < kTreeChance) AddTree(x, y + 1, z);
        });
        return;
    }
    Generate(landscape);
}

void ExampleTerrainGeneratorWithTrees::Generate(const NoiseLandscape& landscape) {
    if (!chunk || landscape.Side() != chunk->SideLength) return;
    landscape.Fill(*chunk);
    PlantTrees(landscape);
}

void ExampleTerrainGeneratorWithTrees::TreeCandidates(const NoiseLandscape& landscape, std::vector<int>& out) {
    // The draws follow the pass order: slab by slab in x, inside a slab by y, then by z. Only
    // the slabs and rows where a tree fits (inside x and z, five cells of room above) can hold
    // candidates.
    out.clear();
    const int side = landscape.Side();
    for (int x = 1; x < side - 1; ++x) {
        const std::size_t slab = out.size();
        for (int z = 1; z < side - 1; ++z)
            for (int y = landscape.GroundTop(x, z); y < landscape.SurfaceTop(x, z) && y + 5 < side; ++y) {
                // Insertion: the surface is smooth, so keys arrive nearly in order.
                const int key = (x * side + y) * side + z;
                out.push_back(key);
                std::size_t i = out.size() - 1;
                for (; i > slab && out[i - 1] > key; --i) out[i] = out[i - 1];
                out[i] = key;
            }
    }
}

void ExampleTerrainGeneratorWithTrees::PlantTrees(const NoiseLandscape& landscape, const std::vector<int>* candidates) {
    if (!chunk || landscape.Side() != chunk->SideLength) return;
    std::vector<int> found;
    if (!candidates) {
        TreeCandidates(landscape, found);
        candidates = &found;
    }
    const int side = landscape.Side();
    for (const int key : *candidates)
        if (Random::Value() < kTreeChance) PlantTree(landscape, key / (side * side), key / side % side, key % side);
}

}  // namespace kv
