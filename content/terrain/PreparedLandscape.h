#pragma once
// The pure part of a landscape fill, made ahead on a worker for a chunk that is about to be
// created: the sampled columns and the filled voxels. Trees, which draw from the shared random
// source, are planted when the chunk is created, on the main thread in chunk order.
#include <cstdint>
#include <vector>

#include "content/terrain/NoiseLandscape.h"
#include "core/ChunkPrefetch.h"

namespace kv {

class Chunk;

class PreparedLandscape final : public PreparedChunkData {
public:
    PreparedLandscape(const ChunkPlacement& placement, int seed) : placement_(placement), seed_(seed) {}

    void Run() override;
    // Whether this was made for the chunk as it stands now (index, side, transform, seed) and the
    // chunk is obtaining its data at creation (its voxels all 0), so that taking it equals
    // filling the chunk.
    bool Fits(const Chunk& chunk, int seed) const;

    NoiseLandscape landscape;
    std::vector<std::uint16_t> voxels;  // side³, filled
    bool empty = true;                  // every voxel is 0

private:
    ChunkPlacement placement_;
    int seed_;
    bool sampled_ = false;
};

}  // namespace kv
