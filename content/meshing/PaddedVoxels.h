#pragma once
// The padded voxel copy the chunk mesher reads: a chunk's voxels with a one-cell border that
// holds the face-adjacent voxels of the six neighbour chunks, so the mesher never follows
// neighbour links or checks bounds.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kv {

// What a read returns for a voxel in a chunk that is not loaded.
inline constexpr std::uint16_t kUnloadedVoxel = 65535;

// Cell (x, y, z), −1 ≤ x, y, z ≤ side, sits at (x+1) + (y+1)·P + (z+1)·P² with P = side + 2:
// the chunk's own layout (x fastest, then y, then z) with the border added.
constexpr std::size_t PaddedIndex(int x, int y, int z, int side) {
    const auto p = static_cast<std::size_t>(side) + 2;
    return static_cast<std::size_t>(x + 1) + static_cast<std::size_t>(y + 1) * p +
           static_cast<std::size_t>(z + 1) * p * p;
}

constexpr std::size_t PaddedSize(int side) {
    const auto p = static_cast<std::size_t>(side) + 2;
    return p * p * p;
}

// Fills out with the padded copy of center (side³ voxels, entry x + y·side + z·side²).
// neighbours is indexed by Direction; nullptr means that chunk is not loaded, and its border
// cells hold kUnloadedVoxel. Edge and corner cells, which the mesher never reads, are set to
// kUnloadedVoxel when out gets its size and are not written again. A null center reads as
// empty space.
void BuildPadded(const std::uint16_t* center,
                 const std::array<const std::uint16_t*, 6>& neighbours, int side,
                 std::vector<std::uint16_t>& out);

}  // namespace kv
