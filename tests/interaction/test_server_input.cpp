// What a client sends the server, at its edges: coordinates at the limits of int in every handler
// that takes them and the chunk owning a voxel there; positions that move no faster than a
// player; chunk loads and new chunks per address; the backlog a client leaves unread.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "content/storage/ChunkDataFiles.h"
#include "content/storage/RegionStore.h"
#include "interaction/PlayerMotion.h"
#include "platform/Log.h"
#include "tests/interaction/ServerFixture.h"

namespace kv::voxeltest {
namespace {

constexpr int kMin = INT_MIN, kMax = INT_MAX;

TEST(OwningChunk, StaysInsideIntAndSaysWhenTheOwnerWouldNot) {
    struct Case {
        int x;
        Index chunk;
        bool ok;
        int ownerX, localX;
    } cases[] = {
        {-1, {0, 0, 0}, true, -1, 15},
        {16, {0, 0, 0}, true, 1, 0},
        {kMin, {0, 0, 0}, true, kMin / 16, 0},           // INT_MIN is a multiple of 16
        {kMax, {0, 0, 0}, true, kMax / 16, kMax % 16},
        {-1, {kMin, 0, 0}, false, 0, 0},                 // the owner would be INT_MIN - 1
        {16, {kMax, 0, 0}, false, 0, 0},                 // ... or INT_MAX + 1
        {kMin, {kMin, 0, 0}, false, 0, 0},
        {0, {kMin, 0, 0}, true, kMin, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " in " + c.chunk.ToString());
        int x = c.x, y = 3, z = 3;
        Index chunk = c.chunk;
        ASSERT_EQ(OwningChunk(x, y, z, chunk, 16), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(chunk.x, c.ownerX);
        EXPECT_EQ(x, c.localX);
        EXPECT_EQ(y, 3);
    }
}

TEST(ChunkDistance, IsExactAtTheIntLimits) {
    EXPECT_EQ(ChebyshevDistance({kMin, 0, 0}, {kMax, 0, 0}), std::int64_t{kMax} - kMin);
    EXPECT_EQ(ChebyshevDistance({0, kMin, 0}, {0, 0, 0}), -std::int64_t{kMin});
    EXPECT_EQ(ChebyshevDistance({1, 2, 3}, {1, 2, -4}), 7);
}

// Every handler that takes coordinates, sent the limits of int (and floats that are not positions):
// refused with a reason, nothing created or stored at them, the server still serving.
TEST_F(KaveltServerTest, CoordinatesAtTheLimitsOfIntAreRefusedByEveryHandler) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        const char* message;
        net::NetArgs args;  // the player id is put first
        const char* reason;
    } cases[] = {
        {"chunk request x min", msg::SendVoxelData, {kMin, 0, 0}, "outside the world"},
        {"chunk request x max", msg::SendVoxelData, {kMax, 0, 0}, "outside the world"},
        {"chunk request y min", msg::SendVoxelData, {0, kMin, 0}, "outside the world"},
        {"chunk request z max", msg::SendVoxelData, {0, 0, kMax}, "outside the world"},
        {"place in chunk x min", msg::ServerPlaceBlock, {0, 0, 0, kMin, 0, 0, 1}, "outside the world"},
        {"place past chunk x max", msg::ServerPlaceBlock, {kSide, 0, 0, kMax, 0, 0, 1}, "outside the world"},
        {"place before chunk y min", msg::ServerPlaceBlock, {0, -1, 0, 0, kMin, 0, 1}, "outside the world"},
        {"place at voxel x min", msg::ServerPlaceBlock, {kMin, 0, 0, 0, 0, 0, 1}, "lies outside its chunk"},
        {"place at voxel z max", msg::ServerPlaceBlock, {0, 0, kMax, 0, 0, 0, 1}, "lies outside its chunk"},
        {"change in chunk z min", msg::ServerChangeBlock, {0, 0, 0, 0, 0, kMin, 1}, "outside the world"},
        {"change past chunk y max", msg::ServerChangeBlock, {0, kSide, 0, 0, kMax, 0, 1}, "outside the world"},
        {"change at voxel y min", msg::ServerChangeBlock, {0, kMin, 0, 0, 0, 0, 1}, "lies outside its chunk"},
        {"position x min", msg::UpdatePlayerPosition, {kMin, 0, 0}, "outside the world"},
        {"position z max", msg::UpdatePlayerPosition, {0, 0, kMax}, "outside the world"},
        {"position y min", msg::UpdatePlayerPosition, {0, kMin, 0}, "outside the world"},
        {"range min", msg::UpdatePlayerRange, {kMin}, "outside 0 to"},
        {"range max", msg::UpdatePlayerRange, {kMax}, "outside 0 to"},
        {"pose lowest float", msg::UpdatePlayerPose, {-std::numeric_limits<float>::max(), 0.0f, 0.0f, 0.0f}, "outside the world"},
        {"pose not a number", msg::UpdatePlayerPose, {nan, 0.0f, 0.0f, 0.0f}, "is not a finite number"},
        {"pose infinite", msg::UpdatePlayerPose, {0.0f, inf, 0.0f, 0.0f}, "is not a finite number"},
    };
    for (bool track : {false, true}) {
        SCOPED_TRACE(track ? "positions tracked" : "positions not tracked");
        peers.clear();
        ResetVoxelStatics();
        ConnectionInitializer::Host = nullptr;
        for (SceneObject* o : rt.ActiveObjects()) Destroy(o);
        Step();
        StartServer(track);
        BarePeer& watcher = Join();
        watcher.Call(msg::UpdatePlayerPosition, {watcher.Id(), 0, 0, 0});
        watcher.Call(msg::UpdatePlayerRange, {watcher.Id(), 2});
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            BarePeer& p = Join();
            p.Call(msg::UpdatePlayerPosition, {p.Id(), 0, 0, 0});
            p.Call(msg::UpdatePlayerRange, {p.Id(), 2});
            ASSERT_TRUE(Until([&] { return server->PlayerChunkSpawnDistances.count(p.Id()) == 1; }));
            LogCapture log;
            net::NetArgs args{p.Id()};
            args.insert(args.end(), c.args.begin(), c.args.end());
            p.Call(c.message, args);
            ASSERT_TRUE(Until([&] { return p.lost; }));
            bool logged = false;
            for (const LogEntry& e : log.Entries()) logged |= e.text.find(c.reason) != std::string::npos;
            EXPECT_TRUE(logged);
            EXPECT_FALSE(watcher.lost);
        }
        // Nothing reached the edges of int: no chunk there, none pending to be stored.
        for (const auto& [key, chunk] : ChunkManager::Chunks)
            for (int v : {chunk->ChunkIndex.x, chunk->ChunkIndex.y, chunk->ChunkIndex.z})
                EXPECT_LT(std::abs(static_cast<long long>(v)), 1000) << chunk->ChunkIndex.ToString();
        for (const auto& [key, text] : ChunkDataFiles::TempChunkData) EXPECT_EQ(key.find("214748"), std::string::npos) << key;
        // ...and the server still serves.
        watcher.Call(msg::SendVoxelData, {watcher.Id(), 0, 0, 0});
        ASSERT_TRUE(Until([&] { return !watcher.chunkData.empty(); }));
        watcher.chunkData.clear();
    }
}

TEST(PlayerMotion, TheFirstReportPlacesLaterOnesAreReachedAtTheSpeedAndHeightStaysInItsBand) {
    PlayerMotion m;
    m.Report({100, 2, -50}, 10.0, 4);
    EXPECT_EQ(m.Held(3), Index(100, 2, -50));  // where the client starts is its own
    m.Report({140, 2, -20}, 10.0, 4);          // 50 chunks away: 12.5 s at 4 a second
    m.Advance(11.0, 4);
    EXPECT_EQ(m.Held(3), Index(103, 2, -48));  // 4 chunks along the way, rounded
    m.Advance(15.0, 4);
    EXPECT_EQ(m.Held(3), Index(116, 2, -38));
    m.Advance(30.0, 4);
    EXPECT_EQ(m.Held(3), Index(140, 2, -20));  // there, and no farther
    m.Report({140, 1000, -20}, 30.5, 4);       // up at once, but only to the band
    EXPECT_EQ(m.Held(3), Index(140, 3, -20));
    m.Report({140, kMin, -20}, 31.0, 4);
    EXPECT_EQ(m.Held(3), Index(140, -3, -20));
    m.Report({kMax, 0, kMin}, 32.0, 4);  // far, at the limits: no overflow on the way
    m.Advance(33.0, 4);
    const Index held = m.Held(3);
    EXPECT_LE(ChebyshevDistance(held, {140, 0, -20}), 4);
}

TEST(RateBucket, StartsFullRefillsAtItsRateAndMayBeOverspent) {
    RateBucket b;
    int spent = 0;
    while (b.Has(0, 2, 5)) b.Spend(), ++spent;
    EXPECT_EQ(spent, 5);
    EXPECT_FALSE(b.Has(0.49, 2, 5));
    EXPECT_TRUE(b.Has(0.5, 2, 5));
    b.Spend(3);  // work done regardless is paid back first
    EXPECT_FALSE(b.Has(1.5, 2, 5));
    EXPECT_TRUE(b.Has(2.0, 2, 5));
    EXPECT_TRUE(b.Has(100, 2, 5));
    b.Spend(5);
    EXPECT_FALSE(b.Has(100, 2, 5));  // refilled to the burst, not beyond
}

class ServerInputTest : public KaveltServerTest {
protected:
    // Joins and says where it is, as a client does once connected.
    BarePeer& JoinAt(Index at, int range) {
        BarePeer& p = Join();
        p.Call(msg::UpdatePlayerPosition, {p.Id(), at.x, at.y, at.z});
        p.Call(msg::UpdatePlayerRange, {p.Id(), range});
        EXPECT_TRUE(Until([&] { return server->PlayerChunkSpawnDistances.count(p.Id()) == 1; }));
        return p;
    }
    void Ask(BarePeer& p, Index c) { p.Call(msg::SendVoxelData, {p.Id(), c.x, c.y, c.z}); }
    static bool Got(const BarePeer& p, Index c) {
        for (const auto& [at, bytes] : p.chunkData)
            if (at == c) return true;
        return false;
    }
};

// The fixture's chunks are 4 units wide: 28 units a second is 7 chunks a second.
TEST_F(ServerInputTest, AClaimedTeleportIsFollowedOnlyAtAPlayersSpeedAndChunksThereAreRefused) {
    StartServer(true);
    BarePeer& p = JoinAt({0, 0, 0}, 2);
    ASSERT_DOUBLE_EQ(server->Limits.playerSpeed, 28);
    p.Call(msg::UpdatePlayerPosition, {p.Id(), 1000, 0, 0});
    Rounds(60);  // one second
    const Index held = server->PlayerPositions.at(p.Id());
    EXPECT_GE(held.x, 5);
    EXPECT_LE(held.x, 8);
    EXPECT_EQ(held.z, 0);
    Ask(p, {held.x + 2, 0, 0});  // near where the server holds it: served
    ASSERT_TRUE(Until([&] { return Got(p, {held.x + 2, 0, 0}); }));
    LogCapture log;
    Ask(p, {1000, 0, 0});  // where it claims to be
    ASSERT_TRUE(Until([&] { return p.lost; }));
    bool logged = false;
    for (const LogEntry& e : log.Entries()) logged |= e.text.find("is farther than 4 chunks from the player at") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_EQ(ChunkManager::GetChunkComponent(1000, 0, 0), nullptr);
}

TEST_F(ServerInputTest, APlayerMovingAtItsOwnSpeedIsHeldWhereItSaysAndGetsItsChunks) {
    StartServer(true);
    BarePeer& p = JoinAt({0, 0, 0}, 2);
    // 5 chunks a second (20 units), a chunk every 12 frames, each time asking for the chunks ahead.
    for (int x = 1; x <= 20; ++x) {
        p.Call(msg::UpdatePlayerPosition, {p.Id(), x, 0, 0});
        Rounds(12);
        EXPECT_EQ(server->PlayerPositions.at(p.Id()), Index(x, 0, 0));
        Ask(p, {x + 2, 0, 0});
        Ask(p, {x + 2, 0, 2});
    }
    ASSERT_TRUE(Until([&] { return p.chunkData.size() == 40; }));
    EXPECT_FALSE(p.lost);
    // Up and down at once, within the world's height.
    p.Call(msg::UpdatePlayerPosition, {p.Id(), 20, 9, 0});
    Rounds(1);
    EXPECT_EQ(server->PlayerPositions.at(p.Id()), Index(20, 9, 0));
    p.Call(msg::UpdatePlayerPosition, {p.Id(), 20, 500, 0});
    Rounds(1);
    EXPECT_EQ(server->PlayerPositions.at(p.Id()).y, 10);  // height range 8, and 2 more
}

TEST_F(ServerInputTest, RequestsBeforeTheClientSaysWhereItIsWaitAndAreCheckedThen) {
    StartServer(true);
    BarePeer& p = Join();
    Ask(p, {0, 0, 1});
    Ask(p, {40, 0, 0});
    Rounds(30);
    EXPECT_TRUE(p.chunkData.empty());
    EXPECT_EQ(server->WaitingRequests(), 2);
    EXPECT_EQ(ChunkManager::GetChunkComponent(40, 0, 0), nullptr);
    p.Call(msg::UpdatePlayerPosition, {p.Id(), 0, 0, 0});
    p.Call(msg::UpdatePlayerRange, {p.Id(), 2});
    ASSERT_TRUE(Until([&] { return p.lost; }));  // the far one
    EXPECT_TRUE(Got(p, {0, 0, 1}));              // the near one was served first
    EXPECT_EQ(ChunkManager::GetChunkComponent(40, 0, 0), nullptr);
    EXPECT_EQ(server->WaitingRequests(), 0);
}

TEST_F(ServerInputTest, ChunkLoadsPerAddressWaitForTheBudgetAndAReconnectSharesIt) {
    StartServer(true, [](KaveltServer& s) {
        s.Limits.chunkLoadBurst = 5;
        s.Limits.chunkLoadsPerMinute = 60;  // one a second
    });
    BarePeer& p = JoinAt({0, 0, 0}, 3);
    for (int x = -3; x <= 3; ++x) Ask(p, {x, 0, 1});  // 7 chunks not loaded yet
    ASSERT_TRUE(Until([&] { return p.chunkData.size() == 5; }));
    Rounds(30);  // half a second: nothing more
    EXPECT_EQ(p.chunkData.size(), 5u);
    EXPECT_EQ(server->WaitingRequests(), 2);
    Ask(p, {-3, 0, 1});  // loaded already: costs nothing, served at once
    ASSERT_TRUE(Until([&] { return p.chunkData.size() == 6; }));
    BarePeer& again = JoinAt({0, 0, 0}, 3);  // the same address
    Ask(again, {0, 0, -2});
    Rounds(40);
    EXPECT_TRUE(again.chunkData.empty());
    Rounds(150);  // 3 seconds of budget for the three waiting
    EXPECT_EQ(p.chunkData.size(), 8u);
    EXPECT_EQ(again.chunkData.size(), 1u);
    EXPECT_FALSE(p.lost || again.lost);
}

TEST_F(ServerInputTest, NewChunksPerAddressAreCappedWhileStoredOnesStillLoad) {
    MemoryRegionStore regions;
    ChunkDataFiles::SetRegionStore(&regions);
    StartServer(true, [](KaveltServer& s) { s.Limits.newChunksPerAddress = 3; });
    Engine::SaveVoxelData = true;
    ChunkDataFiles::WriteChunkData({0, 0, -2}, u"\x40\x01");  // a stored chunk: 64 voxels of block 1
    BarePeer& p = JoinAt({0, 0, 0}, 3);
    for (int x = 0; x < 3; ++x) Ask(p, {x, 0, 1});
    ASSERT_TRUE(Until([&] { return p.chunkData.size() == 3; }));
    EXPECT_EQ(server->NewChunksMadeFor("127.0.0.1"), 3);
    Ask(p, {0, 0, -2});  // stored: not new
    ASSERT_TRUE(Until([&] { return p.chunkData.size() == 4; }));
    LogCapture log;
    Ask(p, {3, 0, 1});  // one new chunk too many
    ASSERT_TRUE(Until([&] { return p.lost; }));
    bool logged = false;
    for (const LogEntry& e : log.Entries()) logged |= e.text.find("at most 3 are made for one address") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_EQ(ChunkManager::GetChunkComponent(3, 0, 1), nullptr);
    BarePeer& again = JoinAt({0, 0, 0}, 3);  // coming back does not start the count again
    again.Place(1, 1, 1, {3, 0, 2}, 1);      // a change would make a new chunk too
    ASSERT_TRUE(Until([&] { return again.lost; }));
    EXPECT_EQ(ChunkManager::GetChunkComponent(3, 0, 2), nullptr);
    Engine::SaveVoxelData = false;
    ChunkDataFiles::SetRegionStore(nullptr);
}

TEST_F(ServerInputTest, AClientWithUnreadDataGetsNoMoreChunksUntilItReadsAndOthersAreServed) {
    StartServer(true, [](KaveltServer& s) { s.Limits.chunkBacklogBytes = 1; });
    BarePeer& slow = JoinAt({0, 0, 0}, 3);
    BarePeer& other = JoinAt({0, 0, 0}, 3);
    for (int x = -3; x <= 3; ++x) Ask(slow, {x, 0, 0});
    Ask(other, {0, 0, 3});
    // The server only polls here, without running a frame: the requests arrive and wait.
    ASSERT_TRUE(nettest::PumpUntil([&] { return server->WaitingRequests() == 8; },
                                   {ConnectionInitializer::Host, slow.host.get(), other.host.get()}));
    // One serving pass with time to spare and no polling in between: nothing the server sent
    // has left it, so the slow client gets one chunk and waits; the other client still gets its own.
    ConnectionInitializer::Host->Poll();
    server->ServeChunkRequests(10.0);
    EXPECT_EQ(server->WaitingRequests(), 6);
    EXPECT_GT(ConnectionInitializer::Host->QueuedBytes(slow.Id()), 1u);
    ASSERT_TRUE(Until([&] { return slow.chunkData.size() == 7 && other.chunkData.size() == 1; }));
    EXPECT_EQ(ConnectionInitializer::Host->QueuedBytes(slow.Id()), 0u);
}

}  // namespace
}  // namespace kv::voxeltest
