#pragma once
// The usual block behaviour: primary button removes, secondary places the held block; looking at
// a block moves the highlight onto it; placing covers a surface block; removing takes a plant.
#include "interaction/VoxelEvents.h"

namespace kv {

class DefaultVoxelEvents : public Behaviour<DefaultVoxelEvents, VoxelEvents> {
public:
    void OnMouseDown(int mouseButton, const VoxelInfo& voxelInfo) override;
    void OnLook(const VoxelInfo& voxelInfo) override;
    void OnBlockPlace(const VoxelInfo& voxelInfo) override;
    void OnBlockDestroy(const VoxelInfo& voxelInfo) override;
    void OnBlockEnter(SceneObject&, const VoxelInfo&) override {}
};

// A surface block placed under something becomes ground at once.
class VoxelGrass : public Behaviour<VoxelGrass, DefaultVoxelEvents> {
public:
    void OnBlockPlace(const VoxelInfo& voxelInfo) override;
};

// A door: the secondary button toggles between closed (7) and open (70).
class VoxelDoorOpenClose : public Behaviour<VoxelDoorOpenClose, DefaultVoxelEvents> {
public:
    void OnMouseDown(int mouseButton, const VoxelInfo& voxelInfo) override;
};

}  // namespace kv
