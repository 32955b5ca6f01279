#pragma once
// VoxelEvents: the behaviour of a block type, on its template next to Voxel. Handlers are called
// on a fresh copy of the template for each event, so they keep no state between calls.
#include "core/VoxelInfo.h"
#include "platform/Component.h"

namespace kv {

class SceneObject;

class VoxelEvents : public Behaviour<VoxelEvents> {
public:
    virtual void OnMouseDown(int /*mouseButton*/, const VoxelInfo& /*voxelInfo*/) {}
    virtual void OnMouseUp(int /*mouseButton*/, const VoxelInfo& /*voxelInfo*/) {}
    virtual void OnMouseHold(int /*mouseButton*/, const VoxelInfo& /*voxelInfo*/) {}
    virtual void OnLook(const VoxelInfo& /*voxelInfo*/) {}
    virtual void OnBlockPlace(const VoxelInfo& /*voxelInfo*/) {}
    virtual void OnBlockPlaceMultiplayer(const VoxelInfo& /*voxelInfo*/, int /*sender*/) {}
    virtual void OnBlockDestroy(const VoxelInfo& /*voxelInfo*/) {}
    virtual void OnBlockDestroyMultiplayer(const VoxelInfo& /*voxelInfo*/, int /*sender*/) {}
    virtual void OnBlockChange(const VoxelInfo& /*voxelInfo*/) {}
    virtual void OnBlockChangeMultiplayer(const VoxelInfo& /*voxelInfo*/, int /*sender*/) {}
    virtual void OnBlockEnter(SceneObject& /*enteringObject*/, const VoxelInfo& /*voxelInfo*/) {}
    virtual void OnBlockStay(SceneObject& /*stayingObject*/, const VoxelInfo& /*voxelInfo*/) {}
};

}  // namespace kv
