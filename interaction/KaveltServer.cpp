/*
 * Runs the server's side of the shared world: it tracks where players are, sends them chunk data
 * and spreads block changes and poses. Each request is first checked against the world's bounds,
 * the player's position and range, and the rate limits; a failed check ends in Refuse, which
 * disconnects the client. Chunk requests are only queued when they arrive, and OnFrame serves them
 * within a time budget. Block changes are applied on the server first and then sent to the players
 * in range. Most state is kept by player number and goes with the player, but chunk budgets are
 * kept by address and outlast a connection.
 */
#include "interaction/KaveltServer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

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
#include "platform/net/PeerAddress.h"

namespace kv {
namespace {

// Chunk indexes are whole numbers but are logged with one decimal, so 5 reads "5.0".
std::string OneDecimal(int v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(v));
    return buf;
}

// Floor division in 64 bits: the lowest int cannot be negated in 32.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

// Moves a voxel position outside 0 to s - 1 into the chunk that holds it. With s = 16, x = 16 in
// chunk 3 becomes x = 0 in chunk 4, and x = -1 becomes x = 15 in chunk 2. If the result is false,
// neither the position nor the chunk has been changed.
bool OwningChunk(int& x, int& y, int& z, Index& chunk, int s) {
    // There is nothing to divide by, so the position is taken as it stands.
    if (s < 1) return true;
    int* local[3] = {&x, &y, &z};
    std::int32_t* owner[3] = {&chunk.x, &chunk.y, &chunk.z};
    std::int64_t owned[3], rest[3];
    for (int i = 0; i < 3; ++i) {
        // Rounds down, not toward zero: -1 / 16 must give -1 here, as 0 would leave the voxel at
        // -1 in the wrong chunk.
        const std::int64_t step = FloorDiv(*local[i], s);
        owned[i] = *owner[i] + step;
        rest[i] = *local[i] - step * s;
        // The sum is made in 64 bits, so a chunk at the edge of the 32-bit range is noticed here
        // instead of overflowing.
        if (owned[i] < std::numeric_limits<std::int32_t>::min() || owned[i] > std::numeric_limits<std::int32_t>::max())
            return false;
    }
    // Written back only after all three axes have passed, so a failure on the last axis leaves no
    // half-moved position.
    for (int i = 0; i < 3; ++i) {
        *owner[i] = static_cast<std::int32_t>(owned[i]);
        *local[i] = static_cast<int>(rest[i]);
    }
    return true;
}

namespace {

bool InsideWorld(int v) { return v >= -KaveltServer::kFarthestChunk && v <= KaveltServer::kFarthestChunk; }
bool InsideWorld(const Index& c) { return InsideWorld(c.x) && InsideWorld(c.y) && InsideWorld(c.z); }

// Cuts off the fraction, so a limit of 2.5 is shown as 2 in a message; the checks themselves use
// the full value.
std::string Whole(double v) { return std::to_string(static_cast<long long>(v)); }

}  // namespace

void KaveltServer::OnCreate() {
    if (!Engine::EnableMultiplayer) Log::Warning("Kavelt: Multiplayer is disabled. Unexpected behavior may occur.");
    // From here on the message handlers find this object. That holds on clients as well, since the
    // same object is created on every peer; IsServerPeer tells the roles apart.
    Engine::KaveltNetwork = &Object();
    ResetPlayerData();
    if (IsServerPeer()) Log::Info("KaveltServer: Server initialized.");
}

void KaveltServer::OnDestroyed() {
    // Only this object's own registration is cleared. The pointer may be null already, or name a
    // newer network object that has to stay.
    if (Engine::KaveltNetwork == &Object()) Engine::KaveltNetwork = nullptr;
}

bool KaveltServer::IsServerPeer() const { return ConnectionInitializer::Host && ConnectionInitializer::Host->IsServer(); }

void KaveltServer::ResetPlayerData() {
    PlayerPositions = {};
    PlayerChunkSpawnDistances = {};
    motions_ = {};
}

void KaveltServer::DebugLog(const std::string& text) const {
    if (EnableDebugLog) Log::Info(text);
}

void KaveltServer::OnFrame() {
    // A time of zero or less turns this autosave off.
    if (AutosaveTime > 0.0001f) {
        if (autosaveTimer >= AutosaveTime) {
            autosaveTimer = 0;
            Engine::SaveWorld();
        } else {
            autosaveTimer += static_cast<float>(Time::frameTime);
        }
    }
    if (IsServerPeer()) {
        // Moved first, so the requests served next are checked against this frame's positions.
        MovePlayers();
        ServeChunkRequests(ServeSeconds);
    }
}

// ---- players --------------------------------------------------------------------------------

void KaveltServer::OnPlayerConnected(int) { DebugLog("KaveltServer: Player connected to server."); }

void KaveltServer::OnPlayerDisconnected(int player) {
    if (Engine::MultiplayerTrackPosition) {
        PlayerPositions.erase(player);
        PlayerChunkSpawnDistances.erase(player);
    }
    // What was counted for this player goes too, so a later player with the same number starts
    // from zero. The budgets_ entry stays on purpose of its key: it belongs to the address, and
    // reconnecting does not refill it.
    motions_.erase(player);
    spoofed_.erase(player);
    inFlight_.erase(player);
    changeBuckets_.erase(player);
    std::erase_if(requests_, [player](const Request& r) { return r.player == player; });
    DebugLog("KaveltServer: Player disconnected from server.");
}

// The result is false in every case, so a check can end with "return Refuse(...)". The server's
// own player cannot be disconnected and only gets a warning.
bool KaveltServer::Refuse(int player, const std::string& reason) {
    net::NetHost* host = ConnectionInitializer::Host;
    if (player == net::kServerPlayer || !host) {
        Log::Warning("KaveltServer: " + reason);
        return false;
    }
    host->Disconnect(player, reason);
    return false;
}

void KaveltServer::SpoofedId(int player, int named, const char* message) {
    // One line for the first, none for the rest: a client cannot fill the log this way.
    const int count = ++spoofed_[player];
    if (count == 1)
        Log::Warning(std::string("KaveltServer: Ignored \"") + message + "\" from player " + std::to_string(player) +
                     " that names player " + std::to_string(named) + ".");
    // Up to this limit the messages are merely ignored; reaching it costs the client its
    // connection.
    if (count >= Limits.spoofedIds)
        Refuse(player, std::to_string(count) + " messages named another player as their sender");
}

double KaveltServer::ChunksPerSecond() const {
    // The wider horizontal side counts, which gives the lower rate of the two. With 16 voxels at
    // scale 1 and a speed of 32, a player may cross 2 chunks a second.
    const double chunk = Engine::ChunkSideLength * std::max(Engine::ChunkScale.x, Engine::ChunkScale.z);
    // Without a chunk size there is no rate to work out, and 0 also avoids the division by zero.
    return chunk > 0 ? Limits.playerSpeed / chunk : 0;
}

// Chunk y beyond the world's height range is never wanted; two more allow for the ring of linked
// neighbours and a player standing on the top layer.
int KaveltServer::HeightBand() const { return std::max(Engine::HeightRange, 0) + 2; }

// Position and range arrive in separate messages, and distance checks need both. CheckChunk relies
// on this before it reads the two maps with at().
bool KaveltServer::Located(int player) const {
    return PlayerPositions.contains(player) && PlayerChunkSpawnDistances.contains(player);
}

void KaveltServer::MovePlayers() {
    const double speed = ChunksPerSecond();
    // Only clients have an entry here; the server's own position is written directly in
    // UpdatePlayerPosition.
    for (auto& [player, motion] : motions_) {
        motion.Advance(Time::realTime, speed);
        // The held position is the one the distance checks use. It follows the reported one at the
        // allowed speed, so it is refreshed each frame even when no new report arrives.
        PlayerPositions[player] = motion.Held(HeightBand());
    }
}

bool KaveltServer::CheckChunk(int player, const Index& c, const char* what) {
    // The world's bounds apply to everyone, the server's own player included; the distance below
    // does not.
    if (!InsideWorld(c)) return Refuse(player, std::string(what) + " for chunk " + c.ToString() + " lies outside the world");
    // A client that has not yet given its position and range passes for now. SendVoxelData marks
    // such a request as unchecked, and ReadyToServe checks it again later.
    if (player == net::kServerPlayer || !Engine::MultiplayerTrackPosition || !Located(player)) return true;
    // Added in 64 bits, so the sum cannot overflow. A range of 10 and a slack of 2 accept chunks
    // up to 12 away.
    const std::int64_t reach = std::int64_t{PlayerChunkSpawnDistances.at(player)} + static_cast<std::int64_t>(Limits.nearSlack);
    const Index& p = PlayerPositions.at(player);
    // The distance is the largest difference along one axis, so the accepted area is a cube around
    // the player: an offset of (3, -12, 5) counts as 12.
    if (ChebyshevDistance(p, c) > reach)
        return Refuse(player, std::string(what) + " for chunk " + c.ToString() + " is farther than " + std::to_string(reach) +
                                  " chunks from the player at " + p.ToString());
    return true;
}

void KaveltServer::UpdatePlayerPosition(int player, int chunkx, int chunky, int chunkz) {
    const Index reported(chunkx, chunky, chunkz);
    // Checked before anything is stored, so a refused report leaves the earlier position in place.
    if (!InsideWorld(reported)) {
        Refuse(player, "A position at chunk " + reported.ToString() + " lies outside the world");
        return;
    }
    if (player == net::kServerPlayer) {
        PlayerPositions[player] = reported;  // the server's own player goes where it is
    } else {
        PlayerMotion& motion = motions_[player];
        // The report is a target, not the new position: a jump across the map moves the held
        // position only as far as the speed allows.
        motion.Report(reported, Time::realTime, ChunksPerSecond());
        PlayerPositions[player] = motion.Held(HeightBand());
    }
    DebugLog("KaveltServer: Updated player position. Player " + std::to_string(player) + ", position: (" +
             OneDecimal(chunkx) + ", " + OneDecimal(chunky) + ", " + OneDecimal(chunkz) + ")");
}

void KaveltServer::UpdatePlayerRange(int player, int range) {
    // Both ends are allowed. A range of 0 still covers the player's own chunk.
    if (range < 0 || range > Limits.range) {
        Refuse(player, "A range of " + std::to_string(range) + " chunks is outside 0 to " + Whole(Limits.range));
        return;
    }
    PlayerChunkSpawnDistances[player] = range;
    DebugLog("KaveltServer: Updated player range. Player: " + std::to_string(player) + ", range: " + std::to_string(range));
}

// ---- chunk data -----------------------------------------------------------------------------

std::string KaveltServer::AddressKey(int player) const {
    // The address as the host's own per-address limits count it (an IPv6 /64 is one); the port
    // changes with every connection, the address does not.
    const std::string shown = ConnectionInitializer::Host ? ConnectionInitializer::Host->AddressOf(player) : "";
    // The last colon separates the port, as an IPv6 address has colons of its own; the brackets
    // around it come off below.
    const std::size_t colon = shown.rfind(':');
    // Without a usable address the player number becomes the key, so such a player still has a
    // budget, though one that a new connection does not share.
    if (shown.empty() || colon == std::string::npos) return "player " + std::to_string(player);
    std::string ip = shown.substr(0, colon);
    if (ip.size() > 2 && ip.front() == '[' && ip.back() == ']') ip = ip.substr(1, ip.size() - 2);
    return net::DescribePeer(ip, 0).group;
}

int KaveltServer::NewChunksMadeFor(const std::string& address) const {
    // Looked up with find, so asking about an unknown address does not create a budget for it.
    auto it = budgets_.find(address);
    return it == budgets_.end() ? 0 : it->second.newChunks;
}

// Books one chunk load on the budget of the player's address, and one new chunk if the world has
// none stored there. False means the client has been refused.
bool KaveltServer::ChargeChunk(int player, const Index& chunk) {
    if (player == net::kServerPlayer) return true;
    AddressBudget& budget = budgets_[AddressKey(player)];
    // A chunk the world does not hold yet lies where no player has been: it is made now and stays.
    const bool made = Engine::SaveVoxelData && !ChunkDataFiles::HasStoredData(chunk);
    // Tested before anything is booked. With a limit of 500, the request that would make chunk 501
    // is refused.
    if (made && budget.newChunks >= Limits.newChunksPerAddress)
        return Refuse(player, "Chunk " + chunk.ToString() + " would be new chunk " + std::to_string(budget.newChunks + 1) +
                                  " made for " + AddressKey(player) + "; at most " + Whole(Limits.newChunksPerAddress) +
                                  " are made for one address while the server runs");
    // Requests from ReadyToServe have already waited for this bucket to have room; a block change
    // is booked without waiting.
    budget.loads.Has(Time::realTime, Limits.chunkLoadsPerMinute / 60, Limits.chunkLoadBurst);
    budget.loads.Spend();
    if (made) ++budget.newChunks;
    return true;
}

// Only queues the request. The data is sent by ServeChunkRequests, at the earliest in the next
// pass over the queue.
void KaveltServer::SendVoxelData(int player, int chunkx, int chunky, int chunkz) {
    const Index chunk(chunkx, chunky, chunkz);
    if (!CheckChunk(player, chunk, "A chunk request")) return;
    int& waiting = inFlight_[player];
    // The count covers what is queued and not yet served. With a limit of 20, the twentieth
    // request still fits and the next one is refused.
    if (waiting >= Limits.chunkRequests) {
        Refuse(player, "More than " + Whole(Limits.chunkRequests) + " chunk requests in flight");
        return;
    }
    ++waiting;
    // Checked near the player now if the server knows where it is, else when it does.
    requests_.push_back({player, chunk, Located(player) || !Engine::MultiplayerTrackPosition});
}

// Decides what becomes of a queued request: Now serves it, Wait puts it back for a later frame and
// Drop forgets it. The caller has made sure that there is a host. The cheap tests come first and
// the booking comes last, so a request that still has to wait costs no budget.
KaveltServer::Serve KaveltServer::ReadyToServe(const Request& r) {
    net::NetHost* host = ConnectionInitializer::Host;
    const bool own = r.player == host->OwnPlayer();
    if (!own && host->AddressOf(r.player).empty()) return Serve::Drop;  // gone meanwhile
    if (!r.checked) {
        // The request overtook the client's position or range, and cannot be judged until both are
        // here.
        if (!own && !Located(r.player)) return Serve::Wait;
        if (!CheckChunk(r.player, r.chunk, "A chunk request")) return Serve::Drop;
    }
    if (own) return Serve::Now;
    if (host->QueuedBytes(r.player) > Limits.chunkBacklogBytes) return Serve::Wait;  // until it reads
    // A chunk that is loaded already costs the server little, so it is not charged to the address.
    if (ChunkManager::GetChunkComponent(r.chunk)) return Serve::Now;
    AddressBudget& budget = budgets_[AddressKey(r.player)];
    if (!budget.loads.Has(Time::realTime, Limits.chunkLoadsPerMinute / 60, Limits.chunkLoadBurst)) return Serve::Wait;
    // The charge can still be refused when the chunk would be a new one too many.
    return ChargeChunk(r.player, r.chunk) ? Serve::Now : Serve::Drop;
}

void KaveltServer::ServeChunkRequests(double seconds) {
    net::NetHost* host = ConnectionInitializer::Host;
    if (!host) return;
    Stopwatch watch;
    watch.Start();
    int served = 0;
    std::deque<Request> all;
    // The queue is emptied into a local one, so calls made in the loop may change requests_
    // without disturbing the iteration.
    all.swap(requests_);
    std::deque<Request> kept;
    for (const Request& r : all) {
        // The first request is served whatever the time, so the queue moves on even if one chunk
        // takes longer than the whole budget. The rest are kept in their order.
        if (served > 0 && watch.ElapsedSeconds() >= seconds) {
            kept.push_back(r);
            continue;
        }
        const Serve serve = ReadyToServe(r);
        if (serve == Serve::Wait) kept.push_back(r);
        if (serve != Serve::Now) continue;
        // Frees the place that SendVoxelData took. It uses find, so no count is created for a
        // player who has been removed.
        if (auto it = inFlight_.find(r.player); it != inFlight_.end() && it->second > 0) --it->second;
        ++served;
        SceneObject* obj = ChunkManager::SpawnChunkFromServer(r.chunk);
        Chunk* chunk = obj ? obj->GetComponent<Chunk>() : nullptr;
        if (!chunk) continue;
        host->CallPlayer(r.player, msg::ReceiveVoxelData,
                         {static_cast<std::int32_t>(r.chunk.x), static_cast<std::int32_t>(r.chunk.y),
                          static_cast<std::int32_t>(r.chunk.z), ChunkTextToBytes(ChunkDataFiles::CompressData(*chunk))});
    }
    // A client refused above is gone: its requests kept before the refusal go with it.
    std::erase_if(kept, [host](const Request& r) { return r.player != host->OwnPlayer() && host->AddressOf(r.player).empty(); });
    // Requests that came in during the loop go behind the older ones, which keeps the order of
    // arrival.
    kept.insert(kept.end(), requests_.begin(), requests_.end());
    requests_.swap(kept);
}

// ---- block changes --------------------------------------------------------------------------

bool KaveltServer::CheckBlockChange(int sender, int x, int y, int z, const Index& chunk, int data, bool isChange) {
    const char* what = isChange ? "A change block" : "A place block";
    const int s = Engine::ChunkSideLength;
    // One step outside the chunk is allowed on each side, as a block placed against the chunk's
    // face lands there. With a side of 16 that means -1 to 16.
    for (int v : {x, y, z})
        if (v < -1 || v > s)
            return Refuse(sender, std::string(what) + " at voxel (" + std::to_string(x) + ", " + std::to_string(y) +
                                      ", " + std::to_string(z) + ") lies outside its chunk");
    // The sign is tested before the cast, as a negative id would turn into a huge index. An empty
    // slot, or an entry without a Voxel, does not count as a block either.
    const bool known = data >= 0 && static_cast<std::size_t>(data) < Engine::Blocks.size() && Engine::Blocks[data] &&
                       Engine::Blocks[data]->GetComponent<Voxel>();
    if (!known) return Refuse(sender, std::string(what) + " names block id " + std::to_string(data) + ", which does not exist");
    if (!CheckChunk(sender, chunk, what)) return false;
    // The server's own player has no connection to limit, so the rate and budget checks below are
    // for clients.
    if (sender == net::kServerPlayer) return true;
    // A block change cannot wait for the position as a chunk request can, so here a missing one is
    // a refusal.
    if (Engine::MultiplayerTrackPosition && !Located(sender))
        return Refuse(sender, std::string(what) + " came before the client said where it is");
    RateBucket& b = changeBuckets_[sender];
    if (!b.Has(Time::realTime, Limits.blockChangesPerSecond, Limits.blockChangeBurst))
        return Refuse(sender, "More than " + Whole(Limits.blockChangesPerSecond) + " block changes a second");
    b.Spend();
    // The change loads the chunk that owns the voxel if it is not loaded: that counts as a load.
    int ox = x, oy = y, oz = z;
    // Worked out on copies: the caller goes on with the position and chunk as they were sent.
    Index owner = chunk;
    // Needed besides the earlier check of the named chunk: a voxel one step outside a chunk at the
    // world's edge belongs to a chunk beyond it.
    if (!OwningChunk(ox, oy, oz, owner, s) || !InsideWorld(owner))
        return Refuse(sender, std::string(what) + " in chunk " + chunk.ToString() + " lies outside the world");
    // A loaded chunk is free; only otherwise is the change charged to the sender's address, and
    // perhaps refused.
    return ChunkManager::GetChunkComponent(owner) || ChargeChunk(sender, owner);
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
    int ox = x, oy = y, oz = z;
    Index owner(chunkx, chunky, chunkz);
    if (!OwningChunk(ox, oy, oz, owner, Engine::ChunkSideLength)) return;  // checked before; the server's own too
    // The server's world changes first, and this happens even when there is no host to send with.
    ApplyOnServer(x, y, z, chunkx, chunky, chunkz, data, isChangeBlock);
    net::NetHost* host = ConnectionInitializer::Host;
    if (!host) return;
    // Encoded once for all receivers. The position goes out as it was sent, and each client finds
    // the owning chunk for itself in Receive.
    std::optional<net::Bytes> message = host->Table().Encode(
        isChangeBlock ? msg::ReceiveChangeBlock : msg::ReceivePlaceBlock,
        {sender, x, y, z, chunkx, chunky, chunkz, data});
    if (!message) return;
    // The player who made the change is not left out: its own world changes only when this message
    // reaches it.
    for (int player : host->Players()) {
        if (player == host->OwnPlayer()) continue;
        // Measured to the chunk that owns the voxel, which may be a neighbour of the one named in
        // the request.
        if (Engine::MultiplayerTrackPosition && !IsWithinRange(player, owner)) continue;
        DebugLog("KaveltServer: Sending voxel change to player " + std::to_string(player));
        host->SendEncoded(player, *message);
    }
}

void KaveltServer::ApplyOnServer(int x, int y, int z, int chunkx, int chunky, int chunkz, int data, bool isChangeBlock) {
    // A chunk the server spawned for a client has no neighbour links, so a voxel one step outside
    // it would be dropped: the change goes to the chunk that owns the voxel.
    Index owner(chunkx, chunky, chunkz);
    // The parameters now hold the position inside the owner, so the calls below must use owner and
    // no longer the chunk passed in.
    if (!OwningChunk(x, y, z, owner, Engine::ChunkSideLength)) return;
    SceneObject* obj = ChunkManager::SpawnChunkFromServer(owner);
    Chunk* chunk = obj ? obj->GetComponent<Chunk>() : nullptr;
    if (!chunk) {
        Log::Warning("KaveltServer: Chunk " + owner.ToString() + " could not be spawned; the change is dropped.");
        return;
    }
    chunk->Lifetime = 0;
    // The server applies the change through the same code as a client, so both worlds treat it
    // alike.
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
    // A player whose place is not known yet gets the change anyway: one too many does no harm,
    // while a missing one would leave its chunk out of date.
    if (pos == PlayerPositions.end() || range == PlayerChunkSpawnDistances.end()) return true;
    const int r = range->second;
    if (ChebyshevDistance(pos->second, c) <= r) return true;
    // While the held position catches up, the client already holds the chunks around its report.
    auto motion = motions_.find(player);
    // The report counts as well as the held position. With a range of 8, a client held at chunk 0
    // that reports chunk 20 still gets the changes in chunk 25.
    return motion != motions_.end() && ChebyshevDistance(motion->second.Reported(), c) <= r;
}

// ---- poses ----------------------------------------------------------------------------------

void KaveltServer::ForwardPose(int player, glm::vec3 position, float yaw) {
    net::NetHost* host = ConnectionInitializer::Host;
    if (!host) return;
    // Not a number, or beyond the farthest chunk: outside the world (and no chunk index to take).
    const float side = static_cast<float>(std::max(Engine::ChunkSideLength, 1)) * kFarthestChunk;
    const glm::vec3& scale = Engine::ChunkScale;
    bool inside = std::isfinite(yaw);
    // The limit is the farthest chunk times the chunk's size on that axis; the absolute scale
    // keeps it positive for a mirrored axis.
    for (int i = 0; i < 3; ++i) inside = inside && std::isfinite(position[i]) && std::abs(position[i]) <= side * std::abs(scale[i]);
    if (!inside) {
        Refuse(player, "A pose lies outside the world");
        return;
    }
    // Taken only after the checks above, since a float that is not finite or too large has no
    // valid conversion to an integer index.
    const Index chunk = Engine::PositionToChunkIndex(position);
    std::optional<net::Bytes> message =
        host->Table().Encode(msg::UpdatePlayerPose, {player, position.x, position.y, position.z, yaw});
    if (!message) return;
    for (int other : host->Players()) {
        // Unlike a block change, a pose is not echoed, as its player already knows where it
        // stands.
        if (other == player) continue;
        if (Engine::MultiplayerTrackPosition && !IsWithinRange(other, chunk)) continue;
        host->SendEncoded(other, *message);
    }
    // A server with its own view shows the clients too.
    if (player != host->OwnPlayer())
        if (auto* avatars = Object().GetComponent<PlayerAvatars>()) avatars->ReceivePose(player, position, yaw);
}

}  // namespace kv
