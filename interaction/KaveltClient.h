#pragma once
// KaveltClient: the client half of the network object and the VoxelNetwork the voxel world asks.
// It sends block changes, chunk requests, the player's chunk and range to the server, and applies
// what the server sends back. A client never changes its own world directly: its change appears
// when the server's echo arrives.
#include <cstdint>

#include "core/VoxelNetwork.h"
#include "platform/Component.h"
#include "platform/net/NetValue.h"

namespace kv {

class KaveltClient : public Behaviour<KaveltClient>, public VoxelNetwork {
public:
    bool IsConnectedClient() const override;
    bool IsServer() const override;
    int OwnPlayer() const;

    void SendVoxelData(const Index& chunkIndex) override;
    void UpdatePlayerPosition(const Index& index) override;
    void UpdatePlayerPosition(int x, int y, int z);
    // Reports the range of chunks this client holds: the spawn range plus what stays loaded
    // beyond it (Engine::ChunkDespawnDistance, at least the one ring of linked neighbours).
    void UpdatePlayerRange(int range) override;
    void SendPlaceBlock(const VoxelInfo& info, std::uint16_t data) override;
    void SendChangeBlock(const VoxelInfo& info, std::uint16_t data) override;

    // Handlers.
    void ReceiveVoxelData(int chunkx, int chunky, int chunkz, const net::Bytes& data);
    void ReceivePlaceBlock(int sender, int x, int y, int z, int chunkx, int chunky, int chunkz, int data);
    void ReceiveChangeBlock(int sender, int x, int y, int z, int chunkx, int chunky, int chunkz, int data);

    // This peer has connected to a server: logged, saving off, the chunk loaders told.
    static void OnConnectedToServer();

private:
    void SendBlock(const char* message, bool isChange, const VoxelInfo& info, std::uint16_t data);
    void Receive(bool isChange, int sender, int x, int y, int z, int chunkx, int chunky, int chunkz, int data);
};

}  // namespace kv
