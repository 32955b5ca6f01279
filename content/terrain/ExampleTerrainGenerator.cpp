/*
 * Fills a chunk with noise terrain by one of three paths: voxels made ahead are swapped in if they
 * still fit, otherwise columns are sampled and filled here, and a transform that Sample refuses
 * gets the voxel-by-voxel pass.
 */
#include "content/terrain/ExampleTerrainGenerator.h"

#include "content/terrain/NoiseLandscape.h"
#include "content/terrain/PreparedLandscape.h"
#include "core/Chunk.h"
#include "core/Engine.h"

namespace kv {

std::shared_ptr<PreparedChunkData> ExampleTerrainGenerator::PrepareFill(const ChunkPlacement& placement) const {
    if (Engine::WorldSeed == 0) return nullptr;  // the chunk will look for its seed first
    return PreparedLandscape::Make(placement, Engine::WorldSeed);
}

void ExampleTerrainGenerator::GenerateVoxelData() {
    if (!chunk) return;
    if (auto prepared = ChunkPrefetch::Take<PreparedLandscape>(chunk->ChunkIndex); prepared && prepared->Fits(*chunk, seed)) {
        // The chunk's previous array ends up in the fill, so Recycle can keep that storage.
        chunk->VoxelData.swap(prepared->voxels);
        knownEmpty_ = prepared->empty;
        PreparedLandscape::Recycle(std::move(prepared));
        return;
    }
    chunk->EnsureVoxelData();
    NoiseLandscape landscape;
    if (landscape.Sample(*chunk, seed))
        landscape.Fill(*chunk);
    else
        NoiseLandscape::PerVoxelPass(*chunk, seed, {});
}

}  // namespace kv
