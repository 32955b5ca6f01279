#pragma once
// The small enumerations that name neighbour directions, cube faces and block properties.
// Their values are stored and compared as plain ints, so the order is fixed.

namespace kv {

// Neighbours of a chunk or voxel; also the slot order of a chunk's neighbour links.
enum class Direction : int { up, down, right, left, forward, back };

// Faces of a cube, with the same values as Direction (used where a face is meant).
enum class Facing : int { up, down, right, left, forward, back };

enum class Transparency : int { solid, semiTransparent, transparent };

enum class ColliderType : int { cube, mesh, none };

enum class MeshRotation : int { none, back, left, right };

// Opposite directions differ only in the lowest bit (up/down, right/left, forward/back).
constexpr Direction Opposite(Direction direction) {
    return static_cast<Direction>(static_cast<int>(direction) ^ 1);
}

}  // namespace kv
