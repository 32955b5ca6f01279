#pragma once
// Voxel: a block type's settings, on the block's template in Engine.Blocks, and the three block
// actions through which gameplay changes the world. The actions are defined with the block
// events in interaction/Voxel.cpp; nothing in the voxel core calls them.
#include <cstdint>
#include <string>

#include "core/BlockTypeInfo.h"
#include "core/VoxelInfo.h"
#include "platform/Component.h"

namespace kv {

class SceneObject;

// BlockTypeInfo holds the drawing fields (VMesh, VCustomMesh, VCustomSides, VTexture,
// VTransparency, VColliderType, VSubmeshIndex, VRotation).
class Voxel : public Behaviour<Voxel>, public BlockTypeInfo {
public:
    std::string VName;

    // The id is the number in the template's name "block_<id>".
    std::uint16_t GetID() const;
    void SetID(std::uint16_t id);

    static void DestroyBlock(const VoxelInfo& voxelInfo);
    static void PlaceBlock(const VoxelInfo& voxelInfo, std::uint16_t data);
    static void ChangeBlock(const VoxelInfo& voxelInfo, std::uint16_t data);
    static void DestroyBlockMultiplayer(const VoxelInfo& voxelInfo, int sender);
    static void PlaceBlockMultiplayer(const VoxelInfo& voxelInfo, std::uint16_t data, int sender);
    static void ChangeBlockMultiplayer(const VoxelInfo& voxelInfo, std::uint16_t data, int sender);
};

}  // namespace kv
