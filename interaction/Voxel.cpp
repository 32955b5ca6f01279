#include "interaction/Voxel.h"

#include <charconv>

#include "core/Chunk.h"
#include "core/Engine.h"
#include "core/VoxelNetwork.h"
#include "interaction/VoxelEvents.h"
#include "platform/Runtime.h"

namespace kv {
namespace {

// Raises an event on a fresh copy of the block type's template, destroyed afterwards.
template <class Fn>
void Dispatch(std::uint16_t id, Fn&& raise) {
    SceneObject* tmpl = Engine::GetVoxelTemplate(id);
    if (!tmpl) return;
    SceneObject* copy = Runtime::Current().Clone(*tmpl);
    if (VoxelEvents* events = copy->GetComponent<VoxelEvents>()) raise(*events);
    Destroy(copy);
}

}  // namespace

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
    Dispatch(voxelInfo.GetVoxel(), [&](VoxelEvents& e) { e.OnBlockDestroy(voxelInfo); });
    voxelInfo.chunk->SetVoxel(voxelInfo.index, 0, true);
}

void Voxel::PlaceBlock(const VoxelInfo& voxelInfo, std::uint16_t data) {
    if (Engine::EnableMultiplayer) {
        if (VoxelNetwork* client = VoxelNetwork::Client()) client->SendPlaceBlock(voxelInfo, data);
        return;
    }
    voxelInfo.chunk->SetVoxel(voxelInfo.index, data, true);
    Dispatch(data, [&](VoxelEvents& e) { e.OnBlockPlace(voxelInfo); });
}

void Voxel::ChangeBlock(const VoxelInfo& voxelInfo, std::uint16_t data) {
    if (Engine::EnableMultiplayer) {
        if (VoxelNetwork* client = VoxelNetwork::Client()) client->SendChangeBlock(voxelInfo, data);
        return;
    }
    voxelInfo.chunk->SetVoxel(voxelInfo.index, data, true);
    Dispatch(data, [&](VoxelEvents& e) { e.OnBlockChange(voxelInfo); });
}

void Voxel::DestroyBlockMultiplayer(const VoxelInfo& voxelInfo, int sender) {
    Dispatch(voxelInfo.GetVoxel(), [&](VoxelEvents& e) {
        e.OnBlockDestroy(voxelInfo);
        e.OnBlockDestroyMultiplayer(voxelInfo, sender);
    });
    voxelInfo.chunk->SetVoxel(voxelInfo.index, 0, true);
}

void Voxel::PlaceBlockMultiplayer(const VoxelInfo& voxelInfo, std::uint16_t data, int sender) {
    voxelInfo.chunk->SetVoxel(voxelInfo.index, data, true);
    Dispatch(data, [&](VoxelEvents& e) {
        e.OnBlockPlace(voxelInfo);
        e.OnBlockPlaceMultiplayer(voxelInfo, sender);
    });
}

void Voxel::ChangeBlockMultiplayer(const VoxelInfo& voxelInfo, std::uint16_t data, int sender) {
    voxelInfo.chunk->SetVoxel(voxelInfo.index, data, true);
    Dispatch(data, [&](VoxelEvents& e) {
        e.OnBlockChange(voxelInfo);
        e.OnBlockChangeMultiplayer(voxelInfo, sender);
    });
}

}  // namespace kv
