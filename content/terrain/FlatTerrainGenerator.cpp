/*
 * Writes 0 to voxels below world height 8; with side 16 and chunk y index −1, local y 8 is world
 * height −8.
 */
#include "content/terrain/FlatTerrainGenerator.h"

#include "core/Chunk.h"

namespace kv {

void FlatTerrainGenerator::GenerateVoxelData() {
    if (!chunk) return;
    const int side = chunk->SideLength;
    if (chunk->GetDataLength() != side * side * side) return;
    for (int x = 2; x < side; ++x)
        for (int y = 8; y < side; ++y)
            for (int z = 5; z < side; ++z)
                if (y + side * chunk->ChunkIndex.y < 8) chunk->SetVoxelSimple(x, y, z, 0);
}

}  // namespace kv
