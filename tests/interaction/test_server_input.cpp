// What a client sends the server, at its edges: coordinates at the limits of int in every handler
// that takes them, the chunk owning a voxel at those limits, and repeated spoofed identifiers.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "content/storage/ChunkDataFiles.h"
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

}  // namespace
}  // namespace kv::voxeltest
