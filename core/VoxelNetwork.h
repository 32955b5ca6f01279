#pragma once
// What the voxel world asks of the network client: a component on Engine.KaveltNetwork that
// implements this interface. Connection state comes from the platform's networking.
#include <cstdint>

#include "core/Index.h"
#include "core/VoxelInfo.h"

namespace kv {

class VoxelNetwork {
public:
    virtual ~VoxelNetwork() = default;
    virtual bool IsConnectedClient() const = 0;
    virtual bool IsServer() const = 0;
    virtual void SendVoxelData(const Index& chunkIndex) = 0;  // asks the server for a chunk's data
    virtual void UpdatePlayerPosition(const Index& chunkIndex) = 0;
    virtual void UpdatePlayerRange(int range) = 0;
    virtual void SendPlaceBlock(const VoxelInfo& voxelInfo, std::uint16_t data) = 0;
    virtual void SendChangeBlock(const VoxelInfo& voxelInfo, std::uint16_t data) = 0;

    // The client on Engine.KaveltNetwork, or null when there is no network.
    static VoxelNetwork* Client();
    static bool IsConnectedClientNow() { return Client() && Client()->IsConnectedClient(); }
    static bool IsServerNow() { return Client() && Client()->IsServer(); }
};

}  // namespace kv
