/*
 * Fills a chunk's voxels from a sampled noise landscape, or through the per-voxel pass when
 * sampling returns false.
 */
#include "content/ExampleTerrainGenerator.h"

#include "content/NoiseLandscape.h"
#include "core/Chunk.h"

namespace kv {

void ExampleTerrainGenerator::GenerateVoxelData() {
    if (!chunk) return;
    NoiseLandscape landscape;
    if (landscape.Sample(*chunk, seed))
        landscape.Fill(*chunk);
    else
        NoiseLandscape::PerVoxelPass(*chunk, seed, {});
}

}  // namespace kv
