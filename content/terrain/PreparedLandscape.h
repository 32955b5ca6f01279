#pragma once
// The pure part of a landscape fill, made ahead on a worker for a chunk that is about to be
// created: the sampled columns and the filled voxels. Trees, which draw from the shared random
// source, are planted when the chunk is created, on the main thread in chunk order.
#include <cstdint>
#include <memory>
#include <vector>

#include "content/terrain/NoiseLandscape.h"
#include "core/ChunkPrefetch.h"

namespace kv {

class Chunk;

class PreparedLandscape final : public PreparedChunkData {
public:
    PreparedLandscape(const ChunkPlacement& placement, int seed) : placement_(placement), seed_(seed) {}
    // A fill for placement: one given back after use, with its storage, when there is one.
    // Main thread only, as is Recycle.
    static std::shared_ptr<PreparedLandscape> Make(const ChunkPlacement& placement, int seed);
    // Gives a fill that was taken back for a later Make; the storage then never goes back and
    // forth between the threads' heaps.
    static void Recycle(std::shared_ptr<PreparedLandscape> used);

    void Run() override;
    // Whether this was made for the chunk as it stands now (index, side, transform, seed) and the
    // chunk is obtaining its data at creation (its voxels all 0), so that taking it equals
    // filling the chunk.
    bool Fits(const Chunk& chunk, int seed) const;

    NoiseLandscape landscape;
    std::vector<std::uint16_t> voxels;  // side³, filled
    bool empty = true;                  // every voxel is 0
    bool findTreeCandidates = false;    // in: whether to find them
    std::vector<int> treeCandidates;    // ExampleTerrainGeneratorWithTrees::TreeCandidates

private:
    ChunkPlacement placement_;
    int seed_;
    bool sampled_ = false;
};

}  // namespace kv
