#pragma once
// VoxelInfo: the address of one voxel — its index in the voxel space of a chunk, the neighbour in
// front of the face a ray hit (when it comes from a raycast), and the chunk.
#include <cstdint>
#include <optional>

#include "core/Index.h"

namespace kv {

class Chunk;
class Voxel;

struct VoxelInfo {
    Index index;
    std::optional<Index> adjacentIndex;
    Chunk* chunk = nullptr;

    VoxelInfo() = default;
    VoxelInfo(Index setIndex, Chunk* setChunk) : index(setIndex), chunk(setChunk) {}
    VoxelInfo(Index setIndex, Index setAdjacentIndex, Chunk* setChunk)
        : index(setIndex), adjacentIndex(setAdjacentIndex), chunk(setChunk) {}

    std::uint16_t GetVoxel() const;          // 65535 when the voxel's chunk is not loaded
    Voxel* GetVoxelType() const;
    std::uint16_t GetAdjacentVoxel() const;  // 65535 without an adjacent index
    Voxel* GetAdjacentVoxelType() const;
    void SetVoxel(std::uint16_t data, bool updateMesh) const;
};

}  // namespace kv
