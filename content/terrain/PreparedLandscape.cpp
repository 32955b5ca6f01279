/*
 * Carries a landscape fill from request to use: Make hands out a new or spare object, Run samples
 * and fills it, Fits decides whether a chunk may take it, and Recycle returns it to the spares.
 */
#include "content/terrain/PreparedLandscape.h"

#include <algorithm>
#include <cstring>

#include "content/terrain/ExampleTerrainGeneratorWithTrees.h"
#include "core/Chunk.h"
#include "platform/Transform.h"

namespace kv {

namespace {
std::vector<std::shared_ptr<PreparedLandscape>>& Spares() {
    static std::vector<std::shared_ptr<PreparedLandscape>> spares;
    return spares;
}
}  // namespace

std::shared_ptr<PreparedLandscape> PreparedLandscape::Make(const ChunkPlacement& placement, int seed) {
    std::vector<std::shared_ptr<PreparedLandscape>>& spares = Spares();
    if (spares.empty()) return std::make_shared<PreparedLandscape>(placement, seed);
    std::shared_ptr<PreparedLandscape> p = std::move(spares.back());
    spares.pop_back();
    p->placement_ = placement;
    p->seed_ = seed;
    // The old columns and voxels stay in place, so this flag makes Fits refuse the fill until Run
    // has succeeded.
    p->sampled_ = false;
    p->empty = true;
    p->findTreeCandidates = false;
    return p;
}

void PreparedLandscape::Recycle(std::shared_ptr<PreparedLandscape> used) {
    // Only a fill nobody else holds: a worker may still be reading one that is shared.
    if (!used || used.use_count() != 1) return;
    std::vector<std::shared_ptr<PreparedLandscape>>& spares = Spares();
    if (spares.size() < 256) spares.push_back(std::move(used));
}

void PreparedLandscape::Run() {
    const int side = placement_.side;
    sampled_ = landscape.Sample(placement_.toWorld, side, placement_.index.y, seed_);
    if (!sampled_) return;
    // Recycled storage must be zeroed, because Fill leaves voxels that get no write unchanged.
    voxels.assign(static_cast<std::size_t>(side) * side * side, 0);
    landscape.Fill(voxels);
    empty = std::all_of(voxels.begin(), voxels.end(), [](std::uint16_t v) { return v == 0; });
    if (findTreeCandidates) ExampleTerrainGeneratorWithTrees::TreeCandidates(landscape, treeCandidates);
}

bool PreparedLandscape::Fits(const Chunk& chunk, int seed) const {
    // An empty chunk array is accepted because the swap supplies a full one; an allocated array
    // must already have the same size.
    if (!sampled_ || !chunk.ObtainingData || seed != seed_ || chunk.ChunkIndex != placement_.index ||
        chunk.SideLength != placement_.side || (!chunk.VoxelData.empty() && chunk.VoxelData.size() != voxels.size()))
        return false;
    const glm::mat4 toWorld = chunk.transform().LocalToWorld();
    // The comparison is bitwise, so even 0 against −0 refuses the fill, which only costs
    // generating the chunk directly.
    return std::memcmp(&toWorld, &placement_.toWorld, sizeof toWorld) == 0;
}

}  // namespace kv
