#pragma once
// What every part of the voxel world reads of a block type: the drawing fields of its Voxel
// component, and which atlas tile each face shows.
#include <optional>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "core/VoxelEnums.h"

namespace kv {

class Mesh;

// What the mesher reads of a block type: the fields of the same names on its Voxel component.
struct BlockTypeInfo {
    const Mesh* VMesh = nullptr;
    bool VCustomMesh = false;
    bool VCustomSides = false;
    std::vector<glm::vec2> VTexture;
    Transparency VTransparency = Transparency::solid;
    ColliderType VColliderType = ColliderType::cube;
    int VSubmeshIndex = 0;
    MeshRotation VRotation = MeshRotation::none;
};

// The atlas tile of one face: tiles[0], or with customSides tiles[facing] (the last tile for a
// facing past the end). Nothing when there are no tiles: the caller warns and uses (0, 0).
std::optional<glm::vec2> FaceTile(std::span<const glm::vec2> tiles, bool customSides,
                                  Facing facing);

}  // namespace kv
