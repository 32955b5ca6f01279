#pragma once
// The landscape pass written out step by step: both noise samples, the voxel's world position and
// the two rules for every voxel, x outermost and z innermost, trees planted as they are met. The
// reference for the generators' tests and the baseline of their benchmark.
#include <glm/glm.hpp>

#include "core/Chunk.h"
#include "core/Engine.h"
#include "platform/PerlinNoise.h"
#include "platform/Random.h"

namespace kv::reference {

inline bool TreeCanFit(int x, int y, int z) {
    const int side = Engine::ChunkSideLength;
    return 1 <= x && x <= side - 2 && 1 <= z && z <= side - 2 && y + 5 < side;
}

inline void AddTree(Chunk& chunk, int x, int y, int z) {
    for (int i = 0; i < 4; ++i) chunk.SetVoxelSimple(x, y + i, z, 6);
    for (int i = 2; i <= 3; ++i)
        for (int dx = -1; dx <= 1; ++dx)
            for (int dz = -1; dz <= 1; ++dz)
                if (!(dx == 0 && dz == 0)) chunk.SetVoxelSimple(x + dx, y + i, z + dz, 9);
    chunk.SetVoxel(x, y + 4, z, 9, false);
}

inline void Landscape(Chunk& chunk, int seed, bool trees) {
    const int side = Engine::ChunkSideLength;
    for (int x = 0; x < side; ++x)
        for (int y = 0; y < side; ++y)
            for (int z = 0; z < side; ++z) {
                const glm::vec3 p = chunk.VoxelIndexToPosition(x, y, z);
                const float X = p.x + static_cast<float>(seed);
                const float Z = p.z + static_cast<float>(seed);
                const float h = PerlinNoise((X * 0.01f) / 3, (Z * 0.01f) / 3) * 70.1f;
                const float t = PerlinNoise((X * 0.085f) / 3, (Z * 0.085f) / 3) * 9.1f;
                const float wy = static_cast<float>(y + side * chunk.ChunkIndex.y);
                bool surface = false;
                if (h > wy && h > wy + t) {
                    chunk.SetVoxelSimple(x, y, z, 2);
                    surface = true;
                }
                if (h > wy + 1 && h > wy + 1 + t) {
                    chunk.SetVoxelSimple(x, y, z, 1);
                } else if (trees && surface) {
                    if (TreeCanFit(x, y, z) && Random::Value() < 0.01f) AddTree(chunk, x, y + 1, z);
                }
            }
}

}  // namespace kv::reference
