#include "interaction/Voxel.h"

#include <charconv>

#include "core/Chunk.h"
#include "core/Engine.h"
#include "core/VoxelNetwork.h"
#include "interaction/RaiseVoxelEvent.h"
#include "platform/Runtime.h"

namespace kv {
std::uint16_t Voxel::GetID() const {
    // The second piece of the name split at "_".
    std::string_view name = Object().name;
    std::size_t us = name.find('_');
    if (us == std::string_view::npos) return 0;
    std::string_view piece = name.substr(us + 1);
    piece = piece.substr(0, piece.find('_'));
    std::uint16_t id = 0;
    std::from_chars(piece.data(), piece.data() + piece.size(), id);
    return id;
}

void Voxel::SetID(std::uint16_t id) { Object().name = "block_" + std::to_string(id); }

void Voxel::DestroyBlock(const VoxelInfo& voxelInfo) {
    if (Engine::EnableMultiplayer) {
        if (VoxelNetwork* client = VoxelNetwork::Client()) client->SendPlaceBlock(voxelInfo, 0);
        return;
    }
    RaiseVoxelEvent(voxelInfo.GetVoxel(), [&](VoxelEvents& e) { e.OnBlockDestroy(voxelInfo); });
    voxelInfo.chunk->SetVoxel(voxelInfo.index, 0, true);
}

void Voxel::PlaceBlock(const VoxelInfo& voxelInfo, std::uint16_t data) {
    if (Engine::EnableMultiplayer) {
        if (VoxelNetwork* client = VoxelNetwork::Client()) client->SendPlaceBlock(voxelInfo, data);
        return;
    }
    voxelInfo.chunk->SetVoxel(voxelInfo.index, data, true);
    RaiseVoxelEvent(data, [&](VoxelEvents& e) { e.OnBlockPlace(voxelInfo); });
}

void Voxel::ChangeBlock(const VoxelInfo& voxelInfo, std::uint16_t data) {
    if (Engine::EnableMultiplayer) {
        if (VoxelNetwork* client = VoxelNetwork::Client()) client->SendChangeBlock(voxelInfo, data);
        return;
    }
    voxelInfo.chunk->SetVoxel(voxelInfo.index, data, true);
    RaiseVoxelEvent(data, [&](VoxelEvents& e) { e.OnBlockChange(voxelInfo); });
}

void Voxel::DestroyBlockMultiplayer(const VoxelInfo& voxelInfo, int sender) {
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
