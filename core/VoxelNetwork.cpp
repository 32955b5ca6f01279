/*
 * Finds the network client afresh on each call, so a replaced Engine::KaveltNetwork is picked up
 * at once.
 */
#include "core/VoxelNetwork.h"

#include "core/Engine.h"
#include "platform/SceneObject.h"

namespace kv {

VoxelNetwork* VoxelNetwork::Client() {
    SceneObject* net = Engine::KaveltNetwork;
    return net ? net->GetComponent<VoxelNetwork>() : nullptr;
}

}  // namespace kv
