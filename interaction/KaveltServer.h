#pragma once
// KaveltServer: the server half of the network object. It serves chunk data to the clients,
// applies every block change first on its own world and then forwards it to the clients whose
// loaded area holds the chunk (the sender too), forwards poses, and autosaves. It checks what
// clients ask and disconnects one that goes over a limit, leaving the world unchanged.
#include <deque>
#include <map>
#include <string>

#include <glm/glm.hpp>

#include "core/Index.h"
#include "interaction/PlayerMotion.h"
#include "interaction/ServerLimits.h"
#include "platform/Component.h"

namespace kv {

namespace net {
class NetHost;
}

class KaveltServer : public Behaviour<KaveltServer> {
public:
    bool EnableDebugLog = false;
    float AutosaveTime = 0;  // seconds; 0.0001 or less: no autosave
    float autosaveTimer = 0;
    // Chunk index of each client's player as the server holds it: the reported chunk, reached no
    // faster than a player moves (PlayerMotion). Requests and changes must lie near it.
    std::map<int, Index> PlayerPositions;
    std::map<int, int> PlayerChunkSpawnDistances;    // range of each client in chunks, as reported

    ServerLimits Limits;  // what a client may ask (interaction/ServerLimits.h)
    static constexpr int kFarthestChunk = 1 << 20;  // chunk coordinates beyond this are refused
    double ServeSeconds = 0.004;        // chunk serving per frame (at least one request a frame)

    void OnCreate() override;
    void OnFrame() override;
    void OnDestroyed() override;

    // Message handlers (the sender check has passed).
    void UpdatePlayerPosition(int player, int chunkx, int chunky, int chunkz);
    void UpdatePlayerRange(int player, int range);
    void SendVoxelData(int player, int chunkx, int chunky, int chunkz);
    void ServerPlaceBlock(int sender, int x, int y, int z, int chunkx, int chunky, int chunkz, int data);
    void ServerChangeBlock(int sender, int x, int y, int z, int chunkx, int chunky, int chunkz, int data);
    void ForwardPose(int player, glm::vec3 position, float yaw);
    // A message from `player` named `named` as its sender: dropped; the first is logged, and the
    // client is disconnected at Limits.spoofedIds of them.
    void SpoofedId(int player, int named, const char* message);

    void DistributeChange(int sender, int x, int y, int z, int chunkx, int chunky, int chunkz, int data,
                          bool isChangeBlock);
    void ApplyOnServer(int x, int y, int z, int chunkx, int chunky, int chunkz, int data, bool isChangeBlock);
    // The cube test on the client's chunk (as held, or as last reported) and range. A client that
    // has not reported both is in range of everything, so it never misses a change to a chunk it holds.
    bool IsWithinRange(int player, const Index& chunkIndex) const;
    void ResetPlayerData();

    void OnPlayerConnected(int player);
    void OnPlayerDisconnected(int player);
    // Moves every held position toward its report, up to now.
    void MovePlayers();
    // Serves waiting chunk requests for up to `seconds` (at least one). A request waits while its
    // client has not reported where it is (when positions are tracked), while its address has used
    // up its chunk loads for now, or while the client has more than Limits.chunkBacklogBytes unread.
    void ServeChunkRequests(double seconds);

    bool IsServerPeer() const;
    int WaitingRequests() const { return static_cast<int>(requests_.size()); }
    // Chunks made new for the address while this server runs.
    int NewChunksMadeFor(const std::string& address) const;

private:
    struct Request {
        int player;
        Index chunk;
        bool checked;  // near the player; false while the server did not know where it was
    };
    struct AddressBudget {
        RateBucket loads;
        int newChunks = 0;
    };
    std::deque<Request> requests_;
    std::map<int, int> inFlight_;
    std::map<int, RateBucket> changeBuckets_;
    std::map<int, PlayerMotion> motions_;
    std::map<int, int> spoofed_;
    std::map<std::string, AddressBudget> budgets_;  // by the client's IP address

    void DebugLog(const std::string& text) const;
    // Disconnects a client with the reason (the server's own calls are only logged); returns false.
    bool Refuse(int player, const std::string& reason);
    // Inside the world's bounds, and near the player where it is known.
    bool CheckChunk(int player, const Index& chunk, const char* what);
    bool CheckBlockChange(int sender, int x, int y, int z, const Index& chunk, int data, bool isChange);
    // Whether the server knows where the client is, as the checks near the player need it.
    bool Located(int player) const;
    double ChunksPerSecond() const;
    int HeightBand() const;
    std::string AddressKey(int player) const;
    // Counts a chunk about to be loaded or made for the player; false (and the client refused)
    // when it would be one new chunk too many for its address.
    bool ChargeChunk(int player, const Index& chunk);
    enum class Serve { Now, Wait, Drop };
    Serve ReadyToServe(const Request& r);
};

// The chunk that owns voxel (x, y, z) of chunk `chunk` (indices may lie one step outside), and
// the index local to it. False, with nothing changed, when that chunk lies beyond the range of int.
bool OwningChunk(int& x, int& y, int& z, Index& chunk, int sideLength);

}  // namespace kv
