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
    std::map<int, Index> PlayerPositions;            // chunk index of each client, as reported
    std::map<int, int> PlayerChunkSpawnDistances;    // range of each client in chunks, as reported

    // What a client may ask.
    int MaxChunkRequestsInFlight = 64;  // per client; above the client's own limit
    int MaxRange = 64;                  // largest range a client may report
    int NearSlack = 2;                  // chunks beyond its range a request or change may lie
    float BlockChangesPerSecond = 20;   // per client, sustained...
    float BlockChangeBurst = 40;        // ...and at once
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

    void DistributeChange(int sender, int x, int y, int z, int chunkx, int chunky, int chunkz, int data,
                          bool isChangeBlock);
    void ApplyOnServer(int x, int y, int z, int chunkx, int chunky, int chunkz, int data, bool isChangeBlock);
    // The cube test on the client's reported chunk and range. A client that has not reported both
    // is in range of everything, so it never misses a change to a chunk it holds.
    bool IsWithinRange(int player, const Index& chunkIndex) const;
    void ResetPlayerData();

    void OnPlayerConnected(int player);
    void OnPlayerDisconnected(int player);
    // Serves waiting chunk requests for up to `seconds` (at least one).
    void ServeChunkRequests(double seconds);

    bool IsServerPeer() const;
    int WaitingRequests() const { return static_cast<int>(requests_.size()); }

private:
    struct Request {
        int player;
        Index chunk;
    };
    struct Bucket {
        double tokens = 0, at = -1;
    };
    std::deque<Request> requests_;
    std::map<int, int> inFlight_;
    std::map<int, Bucket> changeBuckets_;

    void DebugLog(const std::string& text) const;
    // Disconnects a client with the reason (the server's own calls are only logged); returns false.
    bool Refuse(int player, const std::string& reason);
    bool CheckChunk(int player, const Index& chunk, const char* what);
    bool CheckBlockChange(int sender, int x, int y, int z, const Index& chunk, int data, bool isChange);
};

// The chunk that owns voxel (x, y, z) of chunk `chunk` (indices may lie one step outside), and
// the index local to it.
void OwningChunk(int& x, int& y, int& z, Index& chunk, int sideLength);

}  // namespace kv
