/*
 * Passes reads and writes of one addressed voxel on to its chunk. Without a chunk a read gives
 * kNotLoaded and a write does nothing. The type getters hand that same value to Engine, kNotLoaded
 * included.
 */
#include "core/VoxelInfo.h"

#include "core/Chunk.h"
#include "core/Engine.h"

namespace kv {

std::uint16_t VoxelInfo::GetVoxel() const { return chunk ? chunk->GetVoxel(index) : Chunk::kNotLoaded; }

Voxel* VoxelInfo::GetVoxelType() const { return Engine::GetVoxelType(GetVoxel()); }

std::uint16_t VoxelInfo::GetAdjacentVoxel() const {
    return chunk && adjacentIndex ? chunk->GetVoxel(*adjacentIndex) : Chunk::kNotLoaded;
}

Voxel* VoxelInfo::GetAdjacentVoxelType() const { return Engine::GetVoxelType(GetAdjacentVoxel()); }

void VoxelInfo::SetVoxel(std::uint16_t data, bool updateMesh) const {
    if (chunk) chunk->SetVoxel(index, data, updateMesh);
}

}  // namespace kv
