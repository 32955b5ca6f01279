#pragma once
// Network tests on loopback: a voxel world in this process (as the server or as a client) and a
// bare peer on the other side that records what reaches it and sends what a test says.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "interaction/ConnectionInitializer.h"
#include "interaction/KaveltClient.h"
#include "interaction/KaveltMessages.h"
#include "interaction/KaveltServer.h"
#include "platform/net/NetHost.h"
#include "tests/support/NetPump.h"
#include "tests/support/VoxelWorldFixture.h"

namespace kv::voxeltest {

inline constexpr const char* kPassword = "test password";
inline constexpr int kSide = 4;  // the world fixture's chunk side length

struct Change {
    int sender, x, y, z, cx, cy, cz, data;
    bool isChange;
};

struct Request {
    int player;
    Index chunk;
};

// A peer with the game's message table whose handlers only record what arrives.
struct BarePeer {
    std::vector<Change> changes;
    std::vector<std::pair<Index, net::Bytes>> chunkData;
    std::vector<Request> requests;  // as a server: chunk requests
    std::vector<std::string> spawned;
    std::vector<net::PlayerId> joined;
    bool connected = false, lost = false;
    std::string failure;
    std::unique_ptr<net::NetHost> host;

    BarePeer() {
        net::MessageTable t = KaveltMessageTable(kSide);
        for (const net::MessageEntry& entry : std::vector<net::MessageEntry>(t.Entries())) t.SetHandler(entry.name, {});
        for (bool change : {false, true}) {
            auto record = [this, change](net::PlayerId, const net::NetArgs& a) {
                changes.push_back({net::IntArg(a, 0), net::IntArg(a, 1), net::IntArg(a, 2), net::IntArg(a, 3),
                                   net::IntArg(a, 4), net::IntArg(a, 5), net::IntArg(a, 6), net::IntArg(a, 7), change});
            };
            t.SetHandler(change ? msg::ReceiveChangeBlock : msg::ReceivePlaceBlock, record);
            t.SetHandler(change ? msg::ServerChangeBlock : msg::ServerPlaceBlock, record);
        }
        t.SetHandler(msg::ReceiveVoxelData, [this](net::PlayerId, const net::NetArgs& a) {
            chunkData.emplace_back(Index(net::IntArg(a, 0), net::IntArg(a, 1), net::IntArg(a, 2)), net::BytesArg(a, 3));
        });
        t.SetHandler(msg::SendVoxelData, [this](net::PlayerId from, const net::NetArgs& a) {
            requests.push_back({from, Index(net::IntArg(a, 1), net::IntArg(a, 2), net::IntArg(a, 3))});
        });
        host = std::make_unique<net::NetHost>(std::move(t));
        host->onSpawn = [this](const net::SpawnRecord& r) { spawned.push_back(r.name); };
        host->onConnectedToServer = [this] { connected = true; };
        host->onConnectFailed = [this](const std::string& why) { failure = why; };
        host->onConnectionLost = [this](const std::string& why) {
            lost = true;
            failure = why;
        };
        host->onPlayerConnected = [this](net::PlayerId p) { joined.push_back(p); };
    }
    net::PlayerId Id() const { return host->OwnPlayer(); }
    void Call(const char* name, const net::NetArgs& args) { host->CallServer(name, args); }
    void Place(int x, int y, int z, Index c, int data, net::PlayerId as = -2) {
        Call(msg::ServerPlaceBlock, {as == -2 ? Id() : as, x, y, z, c.x, c.y, c.z, data});
    }
};

// The network object's template: the server and client halves.
inline SceneObject* MakeNetworkTemplate(Runtime& rt) {
    SceneObject* t = rt.CreateTemplate("KaveltNetwork");
    t->AddComponent<KaveltServer>();
    t->AddComponent<KaveltClient>();
    return t;
}

// Steps the runtime a frame per round while polling the peers, until done or the deadline.
inline bool StepUntil(Runtime& rt, const std::function<bool()>& done, std::initializer_list<BarePeer*> peers) {
    std::vector<net::NetHost*> hosts;
    for (BarePeer* p : peers) hosts.push_back(p->host.get());
    return nettest::PumpUntil(done, {}, [&] {
        for (net::NetHost* h : hosts) h->Poll(0.0002);
        rt.step(1.0 / 60);
    });
}

inline void StepRounds(Runtime& rt, int rounds, std::initializer_list<BarePeer*> peers) {
    for (int i = 0; i < rounds; ++i) {
        for (BarePeer* p : peers) p->host->Poll(0.0002);
        rt.step(1.0 / 60);
    }
}

}  // namespace kv::voxeltest
