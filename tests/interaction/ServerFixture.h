/*
 * Lets a test drive a server and its clients step by step: Until and Rounds alternate between
 * polling the peers and running one frame of the runtime that hosts the server. StartServer has to
 * come first, because Join reads the port from the host it brings up, and server stays null until
 * then. Each peer sits behind its own pointer, so a reference from Join stays valid while later
 * joins grow the vector, and dies when the vector is cleared.
 */
#pragma once
// The server in this process with a real world (the fixture's small chunks) and bare clients on
// loopback that join it.
#include <functional>
#include <memory>
#include <vector>

#include "core/Voxel.h"
#include "interaction/VoxelEvents.h"
#include "tests/interaction/NetworkFixture.h"

namespace kv::voxeltest {

// Records the voxel's id at the moment its destroy event is raised.
struct DestroySeen {
    static inline std::vector<std::uint16_t> ids;
};
class RecordingEvents : public Behaviour<RecordingEvents, VoxelEvents> {
public:
    void OnBlockDestroy(const VoxelInfo& v) override { DestroySeen::ids.push_back(v.GetVoxel()); }
};

class CountingStore final : public WorldStore {
public:
    int saves = 0;
    void ResetTables() override {}
    Routine SaveAll() override {
        ++saves;
        co_return;
    }
    bool SaveAllInstant() override { return true; }
    bool IsSaving() const override { return false; }
};

class KaveltServerTest : public VoxelWorldFixture {
protected:
    void StartServer(bool trackPositions = false, const std::function<void(KaveltServer&)>& configure = {}) {
        AddBlock(2);
        blocks[1]->AddComponent<RecordingEvents>();
        // The list is static and outlives a test, so ids from an earlier start must go.
        DestroySeen::ids.clear();
        StartWorld([&](Engine& e) {
            e.lEnableMultiplayer = true;
            e.lMultiplayerTrackPosition = trackPositions;
        });
        SceneObject* net = MakeNetworkTemplate(rt);
        // Runs on the template before the initializer is given it, so limits are set before a
        // client can join.
        if (configure) configure(*net->GetComponent<KaveltServer>());
        SceneObject* init = rt.CreateObject("Network");
        auto* ci = init->AddComponent<ConnectionInitializer>();
        ci->KaveltNetworkTemplate = net;
        ci->StartServerAtLaunch = true;
        ci->ServerPassword = kPassword;
        ci->MaxConnections = 8;
        Step(3);
        ASSERT_NE(ConnectionInitializer::Host, nullptr);
        ASSERT_NE(Engine::KaveltNetwork, nullptr);
        server = Engine::KaveltNetwork->GetComponent<KaveltServer>();
    }
    BarePeer& Join() {
        peers.push_back(std::make_unique<BarePeer>());
        BarePeer& p = *peers.back();
        p.host->Connect("127.0.0.1", ConnectionInitializer::Host->Port(), kPassword);
        // Waits for the spawn as well as the connection, and polls just the new peer: earlier
        // peers record nothing more until the next Until or Rounds.
        EXPECT_TRUE(StepUntil(rt, [&] { return p.connected && !p.spawned.empty(); }, {&p})) << p.failure;
        return p;
    }
    std::uint16_t ServerVoxel(Index chunk, int x, int y, int z) {
        Chunk* c = ChunkManager::GetChunkComponent(chunk);
        return c ? c->GetVoxel(x, y, z) : Chunk::kNotLoaded;
    }
    bool Until(const std::function<bool()>& done) {
        std::vector<BarePeer*> all;
        for (auto& p : peers) all.push_back(p.get());
        return nettest::PumpUntil(done, {}, [&] {
            // A test may reset a peer's host to play a client that has gone; the peer itself stays
            // in the list.
            for (BarePeer* p : all)
                if (p->host) p->host->Poll(0.0002);
            rt.step(kFrame);
        });
    }
    void Rounds(int n) {
        for (int i = 0; i < n; ++i) {
            for (auto& p : peers)
                if (p->host) p->host->Poll(0.0002);
            rt.step(kFrame);
        }
    }

    KaveltServer* server = nullptr;
    std::vector<std::unique_ptr<BarePeer>> peers;
};

}  // namespace kv::voxeltest
