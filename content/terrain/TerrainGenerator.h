#pragma once
// TerrainGenerator: fills a newly created chunk that has no stored data. The chunk template
// carries exactly one generator next to its Chunk.
#include "core/ChunkParts.h"
#include "platform/Component.h"

namespace kv {

class Chunk;

class TerrainGenerator : public Behaviour<TerrainGenerator, ChunkFiller> {
public:
    Chunk* chunk = nullptr;
    int seed = 0;

    // Called once by the chunk during its creation: on return its voxels are filled, Empty tells
    // whether all are 0, and VoxelsDone is set.
    void InitializeGenerator();
    void FillChunk() override { InitializeGenerator(); }
    virtual void GenerateVoxelData() {}
};

}  // namespace kv
