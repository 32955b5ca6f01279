#pragma once
// ExampleTerrainGenerator: the two-layer noise landscape, without trees.
#include "content/terrain/TerrainGenerator.h"

namespace kv {

class ExampleTerrainGenerator : public Behaviour<ExampleTerrainGenerator, TerrainGenerator> {
public:
    void GenerateVoxelData() override;
    bool TakesPreparedVoxels() const override { return true; }
    std::shared_ptr<PreparedChunkData> PrepareFill(const ChunkPlacement& placement) const override;
};

}  // namespace kv
