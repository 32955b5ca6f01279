/*
 * Gives blocks their default reactions to mouse presses, looks, placing and destroying, and
 * overrides parts of them for grass and doors. Button 0 destroys and button 1 places the held
 * block. Placing and destroying can also change the voxel below or above through SetVoxel, while
 * looking moves the shared highlight object onto the block.
 */
#include "interaction/DefaultVoxelEvents.h"

#include "core/Chunk.h"
#include "interaction/ExampleInventory.h"
#include "core/Voxel.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"

namespace kv {
namespace {
constexpr std::uint16_t kGround = 1, kSurface = 2, kDoorClosed = 7, kPlant = 8, kDoorOpen = 70;
}

void DefaultVoxelEvents::OnMouseDown(int mouseButton, const VoxelInfo& voxelInfo) {
    if (mouseButton == 0) {
        Voxel::DestroyBlock(voxelInfo);
    } else if (mouseButton == 1) {
        // A plant is replaced by the held block in its own voxel; other blocks get it in the
        // adjacent voxel, and nothing is placed when the hit has none.
        if (voxelInfo.GetVoxel() == kPlant) {
            Voxel::PlaceBlock(voxelInfo, ExampleInventory::HeldBlock);
        } else if (voxelInfo.adjacentIndex) {
            Voxel::PlaceBlock(VoxelInfo(*voxelInfo.adjacentIndex, voxelInfo.chunk), ExampleInventory::HeldBlock);
        }
    }
}

void DefaultVoxelEvents::OnLook(const VoxelInfo& voxelInfo) {
    SceneObject* highlight = Find("selected block graphics");
    if (!highlight) return;
    highlight->transform().SetPosition(voxelInfo.chunk->VoxelIndexToPosition(voxelInfo.index));
    if (auto* r = highlight->GetComponent<Renderer>()) r->enabled = true;
    highlight->transform().SetRotation(voxelInfo.chunk->transform().rotation());
}

void DefaultVoxelEvents::OnBlockPlace(const VoxelInfo& voxelInfo) {
    Index below(voxelInfo.index.x, voxelInfo.index.y - 1, voxelInfo.index.z);
    Voxel* placed = voxelInfo.GetVoxelType();
    // A solid block on top turns surface (2) into ground (1); a block that is not solid leaves it
    // as it is.
    if (placed && placed->VTransparency == Transparency::solid && voxelInfo.chunk->GetVoxel(below) == kSurface)
        voxelInfo.chunk->SetVoxel(below, kGround, true);
}

void DefaultVoxelEvents::OnBlockDestroy(const VoxelInfo& voxelInfo) {
    Index above(voxelInfo.index.x, voxelInfo.index.y + 1, voxelInfo.index.z);
    if (voxelInfo.chunk->GetVoxel(above) == kPlant) voxelInfo.chunk->SetVoxel(above, 0, true);
}

void VoxelGrass::OnBlockPlace(const VoxelInfo& voxelInfo) {
    Index up = voxelInfo.chunk->GetAdjacentIndex(voxelInfo.index, Direction::up);
    // Grass placed under an occupied voxel becomes ground at once.
    if (voxelInfo.chunk->GetVoxel(up) != 0) voxelInfo.chunk->SetVoxel(voxelInfo.index, kGround, true);
    DefaultVoxelEvents::OnBlockPlace(voxelInfo);
}

void VoxelDoorOpenClose::OnMouseDown(int mouseButton, const VoxelInfo& voxelInfo) {
    if (mouseButton == 0) {
        Voxel::DestroyBlock(voxelInfo);
    } else if (mouseButton == 1) {
        // 70 becomes 7 and 7 becomes 70; the held block is not placed.
        std::uint16_t id = voxelInfo.GetVoxel();
        if (id == kDoorOpen)
            Voxel::ChangeBlock(voxelInfo, kDoorClosed);
        else if (id == kDoorClosed)
            Voxel::ChangeBlock(voxelInfo, kDoorOpen);
    }
}

}  // namespace kv
