/*
 * Each edit exists in two forms. The plain calls write the chunk, raise the event and play any
 * sound themselves, but with multiplayer enabled they only pass the request to the VoxelNetwork
 * client and leave the chunk alone. The Multiplayer forms do the write and raise the general event
 * followed by the one that carries the sender.
 */
#include "core/Voxel.h"

#include "core/Chunk.h"
#include "core/Engine.h"
#include "core/VoxelNetwork.h"
#include "interaction/RaiseVoxelEvent.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/audio/Audio.h"

namespace kv {
namespace {

// Network mode hands every change to the network client; without a network object (before the
// server has started, after the connection was lost) there is nobody to hand it to.
VoxelNetwork* NetworkOrLog() {
    VoxelNetwork* client = VoxelNetwork::Client();
    if (!client) Log::Warning("Kavelt: There is no network object; the block change is dropped.");
    return client;
}

}  // namespace

void Voxel::DestroyBlock(const VoxelInfo& voxelInfo) {
    if (Engine::EnableMultiplayer) {
        // Destroying travels as placing block 0, the same value the local path writes.
        if (VoxelNetwork* client = NetworkOrLog()) client->SendPlaceBlock(voxelInfo, 0);
        return;
    }
    // Raised before the write, so handlers still find the old block in the chunk; placing and
    // changing write first, so theirs find the new one.
    RaiseVoxelEvent(voxelInfo.GetVoxel(), [&](VoxelEvents& e) { e.OnBlockDestroy(voxelInfo); });
    voxelInfo.chunk->SetVoxel(voxelInfo.index, 0, true);
    Audio::PlayCue("BlockBreak", voxelInfo.chunk->VoxelIndexToPosition(voxelInfo.index));
}

void Voxel::PlaceBlock(const VoxelInfo& voxelInfo, std::uint16_t data) {
    if (Engine::EnableMultiplayer) {
        if (VoxelNetwork* client = NetworkOrLog()) client->SendPlaceBlock(voxelInfo, data);
        return;
    }
    voxelInfo.chunk->SetVoxel(voxelInfo.index, data, true);
    RaiseVoxelEvent(data, [&](VoxelEvents& e) { e.OnBlockPlace(voxelInfo); });
    Audio::PlayCue("BlockPlace", voxelInfo.chunk->VoxelIndexToPosition(voxelInfo.index));
}

void Voxel::ChangeBlock(const VoxelInfo& voxelInfo, std::uint16_t data) {
    if (Engine::EnableMultiplayer) {
        if (VoxelNetwork* client = NetworkOrLog()) client->SendChangeBlock(voxelInfo, data);
        return;
    }
    voxelInfo.chunk->SetVoxel(voxelInfo.index, data, true);
    // The event goes to the template of the new type, not of the one replaced.
    RaiseVoxelEvent(data, [&](VoxelEvents& e) { e.OnBlockChange(voxelInfo); });
}

void Voxel::DestroyBlockMultiplayer(const VoxelInfo& voxelInfo, int sender) {
    // Both handlers run on the same copy, so the second can see what the first left on it.
    RaiseVoxelEvent(voxelInfo.GetVoxel(), [&](VoxelEvents& e) {
        e.OnBlockDestroy(voxelInfo);
        e.OnBlockDestroyMultiplayer(voxelInfo, sender);
    });
    voxelInfo.chunk->SetVoxel(voxelInfo.index, 0, true);
}

void Voxel::PlaceBlockMultiplayer(const VoxelInfo& voxelInfo, std::uint16_t data, int sender) {
    voxelInfo.chunk->SetVoxel(voxelInfo.index, data, true);
    RaiseVoxelEvent(data, [&](VoxelEvents& e) {
        e.OnBlockPlace(voxelInfo);
        e.OnBlockPlaceMultiplayer(voxelInfo, sender);
    });
}

void Voxel::ChangeBlockMultiplayer(const VoxelInfo& voxelInfo, std::uint16_t data, int sender) {
    voxelInfo.chunk->SetVoxel(voxelInfo.index, data, true);
    RaiseVoxelEvent(data, [&](VoxelEvents& e) {
        e.OnBlockChange(voxelInfo);
        e.OnBlockChangeMultiplayer(voxelInfo, sender);
    });
}

}  // namespace kv
