#pragma once
// FlatTerrainGenerator: a placeholder for flat ground. Its pass only writes 0 below world height
// 8, so the chunk it fills stays empty; what ground it should make is not settled yet.
#include "content/terrain/TerrainGenerator.h"

namespace kv {

class FlatTerrainGenerator : public Behaviour<FlatTerrainGenerator, TerrainGenerator> {
public:
    void GenerateVoxelData() override;
};

}  // namespace kv
