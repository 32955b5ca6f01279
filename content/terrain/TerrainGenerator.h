#pragma once
// TerrainGenerator: fills a newly created chunk that has no stored data. The chunk template
// carries exactly one generator next to its Chunk.
#include <optional>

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
    // Whether GenerateVoxelData takes the voxels made ahead for the chunk when they fit (and
    // gives the chunk its array itself otherwise).
    virtual bool TakesPreparedVoxels() const { return false; }

protected:
    // Set by a GenerateVoxelData that already knows whether the chunk came out empty (from work
    // done ahead), so the chunk is not scanned again.
    std::optional<bool> knownEmpty_;
};

}  // namespace kv
