/*
 * Handles client messages on the server peer: each request is tested against limits, then queued
 * or applied, and the results go out through the host. Chunk requests wait in requests_ until
 * OnFrame serves them within a time budget, while block changes and poses are handled on arrival.
 * The reported positions and ranges serve twice: to refuse requests that lie too far away, and to
 * choose who receives a change or pose. A block change must pass its check before ApplyOnServer
 * runs, and is sent out after that.
 */
#include "interaction/KaveltServer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "content/storage/ChunkDataFiles.h"
#include "core/Chunk.h"
#include "core/ChunkManager.h"
#include "core/Engine.h"
#include "core/Voxel.h"
#include "interaction/ConnectionInitializer.h"
#include "interaction/KaveltClient.h"
#include "interaction/KaveltMessages.h"
#include "interaction/PlayerAvatars.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Stopwatch.h"
#include "platform/Time.h"
#include "platform/net/NetHost.h"

namespace kv {
namespace {

std::string OneDecimal(int v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(v));
    return buf;
}

// Rounds down, where plain division rounds toward zero. With b = 16, -1 gives -((1 + 15) / 16) =
// -1 and -17 gives -((17 + 15) / 16) = -2. b must be positive.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

// Treats each axis alone: the index ends in 0 to s - 1 and the chunk moves by the same number of
// sides, so the pair still names the same voxel. With s = 16, x = 16 in chunk 4 becomes x = 0 in
// chunk 5. A second call changes nothing.
void OwningChunk(int& x, int& y, int& z, Index& chunk, int s) {
    // A side of 0 would divide by zero; the arguments stay untouched.
    if (s < 1) return;
    int* local[3] = {&x, &y, &z};
    int* owner[3] = {&chunk.x, &chunk.y, &chunk.z};
    for (int i = 0; i < 3; ++i) {
        const int step = FloorDiv(*local[i], s);
        *owner[i] += step;
        *local[i] -= step * s;
    }
}

void KaveltServer::OnCreate() {
    if (!Engine::EnableMultiplayer) Log::Warning("Kavelt: Multiplayer is disabled. Unexpected behavior may occur.");
    // Message handlers find their components through this pointer; until it is set, arriving calls
    // are dropped.
    Engine::KaveltNetwork = &Object();
    ResetPlayerData();
    if (IsServerPeer()) Log::Info("KaveltServer: Server initialized.");
}

void KaveltServer::OnDestroyed() {
    // Another network object may have registered itself meanwhile, and its pointer must survive
    // the end of this one.
    if (Engine::KaveltNetwork == &Object()) Engine::KaveltNetwork = nullptr;
}

bool KaveltServer::IsServerPeer() const { return ConnectionInitializer::Host && ConnectionInitializer::Host->IsServer(); }

// After a reset every client counts as in range until it has reported both values again.
void KaveltServer::ResetPlayerData() {
    PlayerPositions = {};
    PlayerChunkSpawnDistances = {};
}

void KaveltServer::DebugLog(const std::string& text) const {
    if (EnableDebugLog) Log::Info(text);
}

void KaveltServer::OnFrame() {
    if (AutosaveTime > 0.0001f) {
        // The timer is tested before the frame's time is added, so the save comes one frame after
        // AutosaveTime is reached. This part does not depend on being the server peer.
        if (autosaveTimer >= AutosaveTime) {
            autosaveTimer = 0;
            Engine::SaveWorld();
        } else {
            autosaveTimer += static_cast<float>(Time::frameTime);
        }
    }
    if (IsServerPeer()) ServeChunkRequests(ServeSeconds);
}

// ---- players --------------------------------------------------------------------------------

void KaveltServer::OnPlayerConnected(int) { DebugLog("KaveltServer: Player connected to server."); }

void KaveltServer::OnPlayerDisconnected(int player) {
    if (Engine::MultiplayerTrackPosition) {
        PlayerPositions.erase(player);
        PlayerChunkSpawnDistances.erase(player);
    }
    // The count mirrors the player's entries in requests_, so both are dropped together. Requests
    // left behind would cost frames spawning chunks for a player who has gone.
    inFlight_.erase(player);
    changeBuckets_.erase(player);
    std::erase_if(requests_, [player](const Request& r) { return r.player == player; });
    DebugLog("KaveltServer: Player disconnected from server.");
}

// The result is false on both paths, so a check can return it directly. Callers leave right after
// it and touch no state of the player again.
bool KaveltServer::Refuse(int player, const std::string& reason) {
    net::NetHost* host = ConnectionInitializer::Host;
    if (player == net::kServerPlayer || !host) {
        Log::Warning("KaveltServer: " + reason);
        return false;
    }
    host->Disconnect(player, reason);
    return false;
}

bool KaveltServer::CheckChunk(int player, const Index& c, const char* what) {
    // This bound holds for the server's own calls too. As positions are held to it as well, the
    // differences below stay within 2^21 and cannot overflow.
    if (std::abs(c.x) > kFarthestChunk || std::abs(c.y) > kFarthestChunk || std::abs(c.z) > kFarthestChunk)
        return Refuse(player, std::string(what) + " for chunk " + c.ToString() + " lies outside the world");
    if (player == net::kServerPlayer || !Engine::MultiplayerTrackPosition) return true;
    auto pos = PlayerPositions.find(player);
    auto range = PlayerChunkSpawnDistances.find(player);
    // Until both values are known there is nothing to measure against, so the request passes, as
    // in IsWithinRange.
    if (pos == PlayerPositions.end() || range == PlayerChunkSpawnDistances.end()) return true;
    // A reported range of 9 with a slack of 2 gives a reach of 11: a chunk 11 away on one axis
    // passes, one 12 away is refused.
    const int reach = range->second + NearSlack;
    const Index& p = pos->second;
    if (std::abs(p.x - c.x) > reach || std::abs(p.y - c.y) > reach || std::abs(p.z - c.z) > reach)
        return Refuse(player, std::string(what) + " for chunk " + c.ToString() + " is farther than " +
                                  std::to_string(reach) + " chunks from the player at " + p.ToString());
    return true;
}

void KaveltServer::UpdatePlayerPosition(int player, int chunkx, int chunky, int chunkz) {
    for (int v : {chunkx, chunky, chunkz})
        if (std::abs(v) > kFarthestChunk) {
            Refuse(player, "A position at chunk " + Index(chunkx, chunky, chunkz).ToString() + " lies outside the world");
            return;
        }
    PlayerPositions[player] = Index(chunkx, chunky, chunkz);
    DebugLog("KaveltServer: Updated player position. Player " + std::to_string(player) + ", position: (" +
             OneDecimal(chunkx) + ", " + OneDecimal(chunky) + ", " + OneDecimal(chunkz) + ")");
}

void KaveltServer::UpdatePlayerRange(int player, int range) {
    // The value already includes the client's despawn distance. Both 0 and MaxRange itself are
    // accepted.
    if (range < 0 || range > MaxRange) {
        Refuse(player, "A range of " + std::to_string(range) + " chunks is outside 0 to " + std::to_string(MaxRange));
        return;
    }
    PlayerChunkSpawnDistances[player] = range;
    DebugLog("KaveltServer: Updated player range. Player: " + std::to_string(player) + ", range: " + std::to_string(range));
}

// ---- chunk data -----------------------------------------------------------------------------

void KaveltServer::SendVoxelData(int player, int chunkx, int chunky, int chunkz) {
    const Index chunk(chunkx, chunky, chunkz);
    if (!CheckChunk(player, chunk, "A chunk request")) return;
    // The first request of a player creates the entry with 0.
    int& waiting = inFlight_[player];
    // With a limit of 64, a request that arrives while 64 are waiting disconnects the client.
    // Serving lowers the count, so the limit applies to waiting requests, not to a total.
    if (waiting >= MaxChunkRequestsInFlight) {
        Refuse(player, "More than " + std::to_string(MaxChunkRequestsInFlight) + " chunk requests in flight");
        return;
    }
    ++waiting;
    requests_.push_back({player, chunk});
}

void KaveltServer::ServeChunkRequests(double seconds) {
    net::NetHost* host = ConnectionInitializer::Host;
    if (!host) return;
    Stopwatch watch;
    watch.Start();
    int served = 0;
    // Players share one queue, served in order of arrival. The first request runs even when the
    // budget is 0, so the queue keeps moving. Time is read only between requests, so a slow chunk
    // can overrun the budget.
    while (!requests_.empty() && (served == 0 || watch.ElapsedSeconds() < seconds)) {
        // Copied, because pop_front destroys the element it came from.
        Request r = requests_.front();
        requests_.pop_front();
        if (auto it = inFlight_.find(r.player); it != inFlight_.end() && it->second > 0) --it->second;
        ++served;
        SceneObject* obj = ChunkManager::SpawnChunkFromServer(r.chunk);
        Chunk* chunk = obj ? obj->GetComponent<Chunk>() : nullptr;
        if (!chunk) continue;
        host->CallPlayer(r.player, msg::ReceiveVoxelData,
                         {static_cast<std::int32_t>(r.chunk.x), static_cast<std::int32_t>(r.chunk.y),
                          static_cast<std::int32_t>(r.chunk.z), ChunkTextToBytes(ChunkDataFiles::CompressData(*chunk))});
    }
}

// ---- block changes --------------------------------------------------------------------------

bool KaveltServer::CheckBlockChange(int sender, int x, int y, int z, const Index& chunk, int data, bool isChange) {
    const char* what = isChange ? "A change block" : "A place block";
    const int s = Engine::ChunkSideLength;
    // One step outside is allowed on every side, so side 16 accepts -1 to 16; OwningChunk later
    // maps such an index to the neighbour.
    for (int v : {x, y, z})
        if (v < -1 || v > s)
            return Refuse(sender, std::string(what) + " at voxel (" + std::to_string(x) + ", " + std::to_string(y) +
                                      ", " + std::to_string(z) + ") lies outside its chunk");
    // The order matters: the range test guards the array access, and the null test guards the
    // component lookup. A place with id 0 means removal and is tested too, so entry 0 needs a
    // Voxel component.
    const bool known = data >= 0 && static_cast<std::size_t>(data) < Engine::Blocks.size() && Engine::Blocks[data] &&
                       Engine::Blocks[data]->GetComponent<Voxel>();
    if (!known) return Refuse(sender, std::string(what) + " names block id " + std::to_string(data) + ", which does not exist");
    if (!CheckChunk(sender, chunk, what)) return false;
    if (sender != net::kServerPlayer) {
        Bucket& b = changeBuckets_[sender];
        const double now = Time::realTime;
        // The negative start time marks a new bucket, which begins full.
        if (b.at < 0) b = {BlockChangeBurst, now};
        // Tokens grow with the time passed, up to the burst. At 20 a second and a burst of 40, a
        // client that spends all 40 at once has 2 again after 0.1 seconds. The cap keeps a long
        // idle time from adding up to more than one burst.
        b.tokens = std::min<double>(BlockChangeBurst, b.tokens + (now - b.at) * BlockChangesPerSecond);
        // Moved forward after each refill, or the same time would be credited twice.
        b.at = now;
        if (b.tokens < 1)
            return Refuse(sender, "More than " + std::to_string(static_cast<int>(BlockChangesPerSecond)) +
                                      " block changes a second");
        b.tokens -= 1;
    }
    return true;
}

void KaveltServer::ServerPlaceBlock(int sender, int x, int y, int z, int chunkx, int chunky, int chunkz, int data) {
    DebugLog("KaveltServer: Received PlaceBlock from player " + std::to_string(sender));
    if (!CheckBlockChange(sender, x, y, z, Index(chunkx, chunky, chunkz), data, false)) return;
    DistributeChange(sender, x, y, z, chunkx, chunky, chunkz, data, false);
}

void KaveltServer::ServerChangeBlock(int sender, int x, int y, int z, int chunkx, int chunky, int chunkz, int data) {
    DebugLog("KaveltServer: Received ChangeBlock from player " + std::to_string(sender));
    if (!CheckBlockChange(sender, x, y, z, Index(chunkx, chunky, chunkz), data, true)) return;
    DistributeChange(sender, x, y, z, chunkx, chunky, chunkz, data, true);
}

void KaveltServer::DistributeChange(int sender, int x, int y, int z, int chunkx, int chunky, int chunkz, int data,
                                    bool isChangeBlock) {
    // Runs before the host test, so the server's own world changes even when there is no host to
    // send through.
    ApplyOnServer(x, y, z, chunkx, chunky, chunkz, data, isChangeBlock);
    net::NetHost* host = ConnectionInitializer::Host;
    if (!host) return;
    // The copies are moved to the owning chunk for the range test only; the message keeps the
    // indices as they came, and each client maps them again in Receive. A change at voxel -1 of
    // chunk 3 is tested against chunk 2.
    int ox = x, oy = y, oz = z;
    Index owner(chunkx, chunky, chunkz);
    OwningChunk(ox, oy, oz, owner, Engine::ChunkSideLength);
    // Encoded once, then the same bytes go to every receiver.
    std::optional<net::Bytes> message = host->Table().Encode(
        isChangeBlock ? msg::ReceiveChangeBlock : msg::ReceivePlaceBlock,
        {sender, x, y, z, chunkx, chunky, chunkz, data});
    if (!message) return;
    for (int player : host->Players()) {
        // The server's own player already has the change from ApplyOnServer. The sender is not
        // skipped, since its world changes only through this echo.
        if (player == host->OwnPlayer()) continue;
        if (Engine::MultiplayerTrackPosition && !IsWithinRange(player, owner)) continue;
        DebugLog("KaveltServer: Sending voxel change to player " + std::to_string(player));
        host->SendEncoded(player, *message);
    }
}

void KaveltServer::ApplyOnServer(int x, int y, int z, int chunkx, int chunky, int chunkz, int data, bool isChangeBlock) {
    // A chunk the server spawned for a client has no neighbour links, so a voxel one step outside
    // it would be dropped: the change goes to the chunk that owns the voxel.
    Index owner(chunkx, chunky, chunkz);
    OwningChunk(x, y, z, owner, Engine::ChunkSideLength);
    SceneObject* obj = ChunkManager::SpawnChunkFromServer(owner);
    Chunk* chunk = obj ? obj->GetComponent<Chunk>() : nullptr;
    if (!chunk) {
        Log::Warning("KaveltServer: Chunk " + owner.ToString() + " could not be spawned; the change is dropped.");
        return;
    }
    chunk->Lifetime = 0;
    // The change goes through the client half of the same object, with the server's own identifier
    // as sender. Its indices are already local to owner, so Receive does not move them again.
    KaveltClient* client = Object().GetComponent<KaveltClient>();
    if (!client) return;
    const int self = ConnectionInitializer::Host ? ConnectionInitializer::Host->OwnPlayer() : net::kServerPlayer;
    if (isChangeBlock)
        client->ReceiveChangeBlock(self, x, y, z, owner.x, owner.y, owner.z, data);
    else
        client->ReceivePlaceBlock(self, x, y, z, owner.x, owner.y, owner.z, data);
}

bool KaveltServer::IsWithinRange(int player, const Index& c) const {
    auto pos = PlayerPositions.find(player);
    auto range = PlayerChunkSpawnDistances.find(player);
    if (pos == PlayerPositions.end() || range == PlayerChunkSpawnDistances.end()) return true;
    const Index& p = pos->second;
    const int r = range->second;
    // No slack here: with a range of 9, a chunk 9 away on an axis is in range and one 10 away is
    // not.
    return std::abs(p.x - c.x) <= r && std::abs(p.y - c.y) <= r && std::abs(p.z - c.z) <= r;
}

// ---- poses ----------------------------------------------------------------------------------

void KaveltServer::ForwardPose(int player, glm::vec3 position, float yaw) {
    net::NetHost* host = ConnectionInitializer::Host;
    if (!host) return;
    for (float v : {position.x, position.y, position.z})
        if (std::abs(v) > 1e7f) {
            Refuse(player, "A pose lies outside the world");
            return;
        }
    const Index chunk = Engine::PositionToChunkIndex(position);
    std::optional<net::Bytes> message =
        host->Table().Encode(msg::UpdatePlayerPose, {player, position.x, position.y, position.z, yaw});
    if (!message) return;
    for (int other : host->Players()) {
        // Unlike a block change, a pose does not go back to the player it came from.
        if (other == player) continue;
        // What counts is the receiver's area: the chunk of the moving player must lie within the
        // range of the other one.
        if (Engine::MultiplayerTrackPosition && !IsWithinRange(other, chunk)) continue;
        host->SendEncoded(other, *message);
    }
    // A server with its own view shows the clients too.
    if (player != host->OwnPlayer())
        if (auto* avatars = Object().GetComponent<PlayerAvatars>()) avatars->ReceivePose(player, position, yaw);
}

}  // namespace kv
