/*
 * Starts a spawn sequence around the object's chunk when that chunk changes and, with position
 * tracking in multiplayer, reports the new index through the client. After connecting, a routine
 * sends the first position and the spawn range, waiting until OnFrame has computed currentPos.
 */
#include "core/ChunkLoader.h"

#include "core/ChunkManager.h"
#include "core/Engine.h"
#include "core/VoxelNetwork.h"
#include "platform/SceneObject.h"

namespace kv {

void ChunkLoader::OnFrame() {
    if (!Engine::Initialized || !ChunkManager::Initialized) return;
    // Returning before LastPos is updated means a move made while disconnected is still noticed
    // afterwards.
    if (Engine::EnableMultiplayer && !VoxelNetwork::IsConnectedClientNow() && !VoxelNetwork::IsServerNow()) return;
    currentPos = Engine::PositionToChunkIndex(transform().position());
    // Releases InitialPositionAndRangeUpdate, which would otherwise report a default index.
    hasChecked_ = true;
    if (!currentPos.IsEqual(LastPos)) {
        ChunkManager::SpawnChunks(currentPos.x, currentPos.y, currentPos.z);
        if (Engine::EnableMultiplayer && Engine::MultiplayerTrackPosition && Engine::KaveltNetwork)
            if (VoxelNetwork* client = VoxelNetwork::Client()) client->UpdatePlayerPosition(currentPos);
    }
    LastPos = currentPos;
}

void ChunkLoader::OnConnectedToServer() {
    if (Engine::EnableMultiplayer && Engine::MultiplayerTrackPosition) StartRoutine(InitialPositionAndRangeUpdate());
}

Routine ChunkLoader::InitialPositionAndRangeUpdate() {
    // The report needs the network object and a chunk index from a first check.
    while (!Engine::KaveltNetwork || !VoxelNetwork::Client() || !hasChecked_) co_await EndOfFrame{};
    VoxelNetwork* client = VoxelNetwork::Client();
    client->UpdatePlayerPosition(currentPos);
    client->UpdatePlayerRange(Engine::ChunkSpawnDistance);
}

}  // namespace kv
