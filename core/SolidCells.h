#pragma once
// What the voxel world holds at a world position for a body standing there (solid: a block with
// a collider; free: air, a block without one, or above the world; unknown: not loaded yet), and
// the floors a body can be put on: going up out of the ground, or down onto it.
#include <optional>

#include <glm/glm.hpp>

namespace kv {

enum class CellKind { Free, Solid, Unknown };

CellKind CellAt(glm::vec3 position);

// Where a search for a floor ended: found (the world y of the floor), or not yet known because a
// cell on the way is not loaded, or nowhere (no floor within the world).
struct FloorSearch {
    enum class Result { Found, Waiting, Nowhere };
    Result result = Result::Nowhere;
    float y = 0;
    bool found() const { return result == Result::Found; }
};

// The bottom of the first `room` free cells in a row at or above the cell holding `position`,
// going up its column (room 1: the first free cell).
FloorSearch FreeFloorAbove(glm::vec3 position, int room = 1);

// The top of the first solid cell below the cell holding `position`, going down its column.
FloorSearch FloorBelow(glm::vec3 position);

}  // namespace kv
