#include "content/terrain/PreparedLandscape.h"

#include <algorithm>
#include <cstring>

#include "core/Chunk.h"
#include "platform/Transform.h"

namespace kv {

void PreparedLandscape::Run() {
    const int side = placement_.side;
    sampled_ = landscape.Sample(placement_.toWorld, side, placement_.index.y, seed_);
    if (!sampled_) return;
    voxels.assign(static_cast<std::size_t>(side) * side * side, 0);
    landscape.Fill(voxels);
    empty = std::all_of(voxels.begin(), voxels.end(), [](std::uint16_t v) { return v == 0; });
}

bool PreparedLandscape::Fits(const Chunk& chunk, int seed) const {
    if (!sampled_ || !chunk.ObtainingData || seed != seed_ || chunk.ChunkIndex != placement_.index ||
        chunk.SideLength != placement_.side || chunk.VoxelData.size() != voxels.size())
        return false;
    const glm::mat4 toWorld = chunk.transform().LocalToWorld();
    return std::memcmp(&toWorld, &placement_.toWorld, sizeof toWorld) == 0;
}

}  // namespace kv
