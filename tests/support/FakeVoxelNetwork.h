/*
 * Stands in for the network by answering role questions from flags and writing down each send. It
 * is both a scene component and a VoxelNetwork, so it can sit on an object and be called through
 * the interface. Nothing is delivered or answered; a test sets the flags, runs the world and reads
 * the lists, which keep call order.
 */
#pragma once
// A network client that records what the voxel world sends, for a scene object that a test
// assigns to Engine::KaveltNetwork.
#include <cstdint>
#include <utility>
#include <vector>

#include "core/VoxelNetwork.h"
#include "platform/Component.h"

namespace kv::voxeltest {

class FakeVoxelNetwork : public Behaviour<FakeVoxelNetwork>, public VoxelNetwork {
public:
    bool connectedClient = false;
    bool server = false;
    std::vector<Index> dataRequests;
    std::vector<Index> positions;
    std::vector<int> ranges;
    std::vector<std::pair<Index, std::uint16_t>> placed;
    std::vector<std::pair<Index, std::uint16_t>> changed;

    bool IsConnectedClient() const override { return connectedClient; }
    bool IsServer() const override { return server; }
    void SendVoxelData(const Index& chunkIndex) override { dataRequests.push_back(chunkIndex); }
    void UpdatePlayerPosition(const Index& chunkIndex) override { positions.push_back(chunkIndex); }
    void UpdatePlayerRange(int range) override { ranges.push_back(range); }
    // Only the voxel's index and the data are kept from the call.
    void SendPlaceBlock(const VoxelInfo& v, std::uint16_t data) override { placed.emplace_back(v.index, data); }
    void SendChangeBlock(const VoxelInfo& v, std::uint16_t data) override { changed.emplace_back(v.index, data); }
};

}  // namespace kv::voxeltest
