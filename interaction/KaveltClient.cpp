/*
 * Carries the voxel world's requests to the server and applies the server's answers to the local
 * chunks. Outgoing calls go through ConnectionInitializer::Host and name this player first,
 * because the server compares that number with the connection. Block changes take one of two roads
 * in SendBlock: straight into KaveltServer on a server, or as a message on a client. Both end in
 * Receive, which finds the chunk that owns the voxel and calls the matching Voxel operation.
 */
#include "interaction/KaveltClient.h"

#include <algorithm>

#include "content/storage/ChunkDataFiles.h"
#include "core/Chunk.h"
#include "core/ChunkLoader.h"
#include "core/ChunkManager.h"
#include "core/Engine.h"
#include "core/Voxel.h"
#include "interaction/ConnectionInitializer.h"
#include "interaction/KaveltMessages.h"
#include "interaction/KaveltServer.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/net/NetHost.h"

namespace kv {

bool KaveltClient::IsConnectedClient() const {
    return ConnectionInitializer::Host && ConnectionInitializer::Host->IsConnectedClient();
}

bool KaveltClient::IsServer() const { return ConnectionInitializer::Host && ConnectionInitializer::Host->IsServer(); }

int KaveltClient::OwnPlayer() const {
    return ConnectionInitializer::Host ? ConnectionInitializer::Host->OwnPlayer() : net::kNoPlayer;
}

void KaveltClient::OnConnectedToServer() {
    Log::Info("KaveltClient: Connected to server.");
    if (!Engine::EnableMultiplayer) Log::Warning("Kavelt: Multiplayer is disabled. Unexpected behavior may occur.");
    // The server keeps the world, so this peer stops saving its own copy of it.
    Engine::SaveVoxelData = false;
    if (Runtime* rt = Runtime::CurrentOrNull())
        for (SceneObject* obj : rt->ActiveObjects())
            if (auto* loader = obj->GetComponent<ChunkLoader>()) loader->OnConnectedToServer();
}

void KaveltClient::SendVoxelData(const Index& c) {
    if (net::NetHost* host = ConnectionInitializer::Host)
        host->CallServer(msg::SendVoxelData, {OwnPlayer(), c.x, c.y, c.z});
}

void KaveltClient::UpdatePlayerPosition(const Index& index) { UpdatePlayerPosition(index.x, index.y, index.z); }

void KaveltClient::UpdatePlayerPosition(int x, int y, int z) {
    if (net::NetHost* host = ConnectionInitializer::Host) host->CallServer(msg::UpdatePlayerPosition, {OwnPlayer(), x, y, z});
}

void KaveltClient::UpdatePlayerRange(int range) {
    // Chunks stay loaded out to range + despawn distance, and linked neighbours one ring past the
    // range: changes to all of them must arrive, or they go stale while still shown.
    const int held = range + std::max(Engine::ChunkDespawnDistance, 1);
    // With a range of 8 and a despawn distance of 3 the server is told 11; with a despawn distance
    // of 0 it is told 9, for the linked ring.
    if (net::NetHost* host = ConnectionInitializer::Host) host->CallServer(msg::UpdatePlayerRange, {OwnPlayer(), held});
}

void KaveltClient::SendPlaceBlock(const VoxelInfo& info, std::uint16_t data) {
    SendBlock(msg::ServerPlaceBlock, false, info, data);
}

void KaveltClient::SendChangeBlock(const VoxelInfo& info, std::uint16_t data) {
    SendBlock(msg::ServerChangeBlock, true, info, data);
}

// Nothing is changed locally here on a client: the world changes when the server's message comes
// back through Receive.
void KaveltClient::SendBlock(const char* message, bool isChange, const VoxelInfo& info, std::uint16_t data) {
    if (!info.chunk) {
        Log::Warning("Kavelt: A block change without a chunk is dropped.");
        return;
    }
    const Index& c = info.chunk->ChunkIndex;
    const Index& v = info.index;
    net::NetHost* host = ConnectionInitializer::Host;
    // A server has no connection to itself, so it calls its own handler directly. The change then
    // runs through the same checks and distribution as one from a client.
    if (host && host->IsServer()) {
        if (auto* server = Object().GetComponent<KaveltServer>()) {
            if (isChange) server->ServerChangeBlock(host->OwnPlayer(), v.x, v.y, v.z, c.x, c.y, c.z, data);
            else server->ServerPlaceBlock(host->OwnPlayer(), v.x, v.y, v.z, c.x, c.y, c.z, data);
        }
        return;
    }
    if (!host || !host->IsConnectedClient()) {
        Log::Warning("Kavelt: Not connected to a server; the block change is dropped.");
        return;
    }
    // The order is player, voxel, chunk, block id, and has to match the argument numbers read in
    // KaveltMessageTable.
    host->CallServer(message, {OwnPlayer(), v.x, v.y, v.z, c.x, c.y, c.z, static_cast<std::int32_t>(data)});
}

void KaveltClient::ReceiveVoxelData(int chunkx, int chunky, int chunkz, const net::Bytes& data) {
    // Every reply frees its place, also when its chunk has gone meanwhile: otherwise the places
    // run out and this client stops loading chunks.
    Chunk::CurrentChunkDataRequests = std::max(0, Chunk::CurrentChunkDataRequests - 1);
    Chunk* chunk = ChunkManager::GetChunkComponent(chunkx, chunky, chunkz);
    if (!chunk) return;
    std::u16string text;
    // On an odd byte count the chunk is left as it was and VoxelsDone is not set.
    if (!ChunkTextFromBytes(data, text)) {
        Log::Error("Kavelt: The data of chunk " + chunk->ChunkIndex.ToString() + " has an odd number of bytes; ignored.");
        return;
    }
    ChunkDataFiles::DecompressData(*chunk, text);
    // Set last, so the chunk counts as done only after its voxels have been filled in.
    chunk->VoxelsDone = true;
}

void KaveltClient::ReceivePlaceBlock(int sender, int x, int y, int z, int chunkx, int chunky, int chunkz, int data) {
    Receive(false, sender, x, y, z, chunkx, chunky, chunkz, data);
}

void KaveltClient::ReceiveChangeBlock(int sender, int x, int y, int z, int chunkx, int chunky, int chunkz, int data) {
    Receive(true, sender, x, y, z, chunkx, chunky, chunkz, data);
}

void KaveltClient::Receive(bool isChange, int sender, int x, int y, int z, int chunkx, int chunky, int chunkz,
                           int data) {
    // The chunk that owns the voxel: the one named may be loaded without its neighbour, or not at all.
    Index owner(chunkx, chunky, chunkz);
    // Rewrites the voxel and the owner in place: with a side of 16, x = -1 in chunk 3 becomes x =
    // 15 in chunk 2.
    if (!OwningChunk(x, y, z, owner, Engine::ChunkSideLength)) return;  // beyond int: no chunk of ours
    Chunk* chunk = ChunkManager::GetChunkComponent(owner);
    // A change for a chunk that is not loaded is dropped here; the chunk's data is asked for from
    // the server when it is loaded.
    if (!chunk) return;
    VoxelInfo info(Index(x, y, z), chunk);
    const auto id = static_cast<std::uint16_t>(data);
    // A change keeps id 0 as an ordinary value, while placing id 0 means destroying the block.
    // That is why no separate destroy message exists.
    if (isChange) Voxel::ChangeBlockMultiplayer(info, id, sender);
    else if (id != 0) Voxel::PlaceBlockMultiplayer(info, id, sender);
    else Voxel::DestroyBlockMultiplayer(info, sender);
}

}  // namespace kv
