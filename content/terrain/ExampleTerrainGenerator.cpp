#include "content/terrain/ExampleTerrainGenerator.h"

#include "content/terrain/NoiseLandscape.h"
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
