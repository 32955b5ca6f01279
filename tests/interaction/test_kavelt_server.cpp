// The server in this process with a real world, bare clients on loopback: the order in which a
// change is applied and echoed, the range cube, the chunk data encoding, autosave, the sender
// check, the limits on what a client asks, and late joiners.
#include <gtest/gtest.h>

#include "content/storage/ChunkDataCodec.h"
#include "content/storage/ChunkDataFiles.h"
#include "platform/Log.h"
#include "tests/interaction/ServerFixture.h"

namespace kv::voxeltest {
namespace {

TEST_F(KaveltServerTest, APlaceIsAppliedOnTheServerFirstThenEchoedToEveryClientTheSenderToo) {
    StartServer();
    BarePeer& a = Join();
    BarePeer& b = Join();
    std::vector<std::uint16_t> serverWhenEchoed;
    // Replaces the recording handler of a. Server and client share the process, so the handler can
    // read the server's voxel at the moment the echo arrives; a 2 there shows that the change was
    // applied before. It still fills changes, which the wait below depends on.
    a.host->Table().SetHandler(msg::ReceivePlaceBlock, [&](net::PlayerId, const net::NetArgs& args) {
        serverWhenEchoed.push_back(ServerVoxel({0, 0, 0}, 1, 2, 3));
        a.changes.push_back({net::IntArg(args, 0), 0, 0, 0, 0, 0, 0, net::IntArg(args, 7), false});
    });
    a.Place(1, 2, 3, {0, 0, 0}, 2);
    ASSERT_TRUE(Until([&] { return !a.changes.empty() && !b.changes.empty(); }));
    EXPECT_EQ(serverWhenEchoed, std::vector<std::uint16_t>{2});
    EXPECT_EQ(a.changes[0].sender, a.Id());
    EXPECT_EQ(b.changes[0].sender, a.Id());
    EXPECT_EQ((std::vector<int>{b.changes[0].x, b.changes[0].y, b.changes[0].z, b.changes[0].data}),
              (std::vector<int>{1, 2, 3, 2}));
}

// Block 1 is the one that carries RecordingEvents, so it is placed first and then overwritten with
// 0. The event handler reads the voxel when called: had the server cleared it earlier, the list
// would hold 0 instead of 1.
TEST_F(KaveltServerTest, ADestroyTravelsAsAPlaceOfZeroAndRaisesTheOldBlocksDestroyFirst) {
    StartServer();
    BarePeer& a = Join();
    a.Place(0, 0, 0, {0, 0, 0}, 1);
    ASSERT_TRUE(Until([&] { return a.changes.size() == 1; }));
    a.Place(0, 0, 0, {0, 0, 0}, 0);
    ASSERT_TRUE(Until([&] { return a.changes.size() == 2; }));
    EXPECT_EQ(a.changes[1].data, 0);
    EXPECT_FALSE(a.changes[1].isChange);
    EXPECT_EQ(ServerVoxel({0, 0, 0}, 0, 0, 0), 0);
    EXPECT_EQ(DestroySeen::ids, std::vector<std::uint16_t>{1});  // raised while the block was still there
}

// The change is made in chunk (0, 0, 0). The edge peer at (3, 3, -3) is 3 away on its widest axis
// and so within range 3, though about 5.2 in a straight line; the far peer at (4, 0, 0) is 4 away
// and gets nothing.
TEST_F(KaveltServerTest, TheRangeIsACubeOfChunks) {
    StartServer(true);
    BarePeer& far = Join();
    BarePeer& edge = Join();
    BarePeer& silent = Join();  // reports nothing: sees every change
    far.Call(msg::UpdatePlayerPosition, {far.Id(), 4, 0, 0});
    far.Call(msg::UpdatePlayerRange, {far.Id(), 3});
    edge.Call(msg::UpdatePlayerPosition, {edge.Id(), 3, 3, -3});
    edge.Call(msg::UpdatePlayerRange, {edge.Id(), 3});
    ASSERT_TRUE(Until([&] { return server->PlayerChunkSpawnDistances.size() == 2; }));
    edge.Place(1, 1, 1, {0, 0, 0}, 2);
    ASSERT_TRUE(Until([&] { return !edge.changes.empty() && !silent.changes.empty(); }));
    // An empty list proves nothing at once; these frames give a wrongly sent change time to
    // arrive.
    Rounds(20);
    EXPECT_TRUE(far.changes.empty());
}

TEST_F(KaveltServerTest, AChunkTextOfNCodeUnitsTravelsAs2NBytes) {
    // Low byte first: 0x40 becomes 0x40, 0. The 0 at the end is part of the text, so it must
    // survive both ways, and an odd count such as 3 bytes cannot be split into code units.
    const std::u16string text{3, 1, 0x40, 0};
    net::Bytes bytes = ChunkTextToBytes(text);
    EXPECT_EQ(bytes, (net::Bytes{3, 0, 1, 0, 0x40, 0, 0, 0}));
    std::u16string back;
    EXPECT_TRUE(ChunkTextFromBytes(bytes, back));
    EXPECT_EQ(back, text);
    EXPECT_FALSE(ChunkTextFromBytes(net::Bytes{1, 2, 3}, back));

    StartServer();
    BarePeer& a = Join();
    a.Call(msg::SendVoxelData, {a.Id(), 0, 0, 0});
    ASSERT_TRUE(Until([&] { return !a.chunkData.empty(); }));
    const std::u16string expected = ChunkDataFiles::CompressData(*ChunkManager::GetChunkComponent(0, 0, 0));
    EXPECT_EQ(a.chunkData[0].second.size(), 2 * expected.size());
    EXPECT_EQ(a.chunkData[0].second, ChunkTextToBytes(expected));
}

// OnFrame is called by hand on a server outside the scene, one second per call. With 60 s the
// saves fall on calls 61 and 122: the call that saves adds nothing to the new count, or the second
// would come on call 121. Intervals of 0 and 0.0001 give no save, although a frame here is longer
// than either.
TEST_F(KaveltServerTest, AutosaveRunsOnlyAboveItsThreshold) {
    StartWorld();
    for (float interval : {0.0f, 0.0001f, 60.0f}) {
        SCOPED_TRACE(interval);
        KaveltServer s;
        CountingStore store;
        Engine::Store = &store;
        s.AutosaveTime = interval;
        Time::frameTime = 1.0;  // whole seconds add up exactly
        for (int i = 0; i < 60; ++i) s.OnFrame();
        EXPECT_EQ(store.saves, 0);  // 60 s accumulated, not yet seen
        s.OnFrame();                // the first frame after 60 s
        EXPECT_EQ(store.saves, interval == 60.0f ? 1 : 0);
        for (int i = 0; i < 60; ++i) s.OnFrame();
        EXPECT_EQ(store.saves, interval == 60.0f ? 1 : 0);  // counting again from 0
        s.OnFrame();
        EXPECT_EQ(store.saves, interval == 60.0f ? 2 : 0);
        // The store is local to this pass, so the engine must let go of it before it is destroyed.
        Engine::Store = nullptr;
    }
}

TEST_F(KaveltServerTest, ASpoofedPlayerIdentifierIsIgnoredOnceLoggedAndAFewDisconnect) {
    StartServer(true);
    BarePeer& a = Join();
    BarePeer& b = Join();
    LogCapture log;
    a.Place(1, 1, 1, {0, 0, 0}, 2, b.Id());
    a.Call(msg::UpdatePlayerPosition, {b.Id(), 9, 9, 9});
    Rounds(30);
    EXPECT_TRUE(a.changes.empty());
    EXPECT_TRUE(b.changes.empty());
    EXPECT_TRUE(server->PlayerPositions.empty());
    EXPECT_NE(ServerVoxel({0, 0, 0}, 1, 1, 1), 2);
    EXPECT_FALSE(a.lost);  // a couple are ignored, not punished...
    ASSERT_EQ(log.Entries().size(), 1u);  // ...and only the first is logged
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "KaveltServer: Ignored \"ServerPlaceBlock\" from player " +
                                                    std::to_string(a.Id()) + " that names player " + std::to_string(b.Id()) + "."));
    log.Clear();
    // Two messages have counted already, so the first of these is the third and ends the
    // connection; the rest must add no further line to the log.
    for (int i = 0; i < 50; ++i) a.Call(msg::SendVoxelData, {b.Id(), 0, 0, 0});
    ASSERT_TRUE(Until([&] { return a.lost; }));
    Rounds(10);
    EXPECT_FALSE(b.lost);
    EXPECT_TRUE(a.chunkData.empty() && b.chunkData.empty());
    std::vector<std::string> serverLines;  // the bare peer logs in this process too
    for (const LogEntry& e : log.Entries())
        if (e.text.rfind("Net: connection to the server lost", 0) != 0) serverLines.push_back(e.text);
    ASSERT_EQ(serverLines.size(), 1u);  // the flood: one line, the disconnect
    EXPECT_NE(serverLines[0].find("3 messages named another player"), std::string::npos) << serverLines[0];
}

TEST_F(KaveltServerTest, AClientOverALimitIsDisconnectedAndTheWorldStaysAsItWas) {
    struct Case {
        const char* what;
        std::function<void(BarePeer&)> send;
        // A fragment of the log line that must appear, so that a disconnect for another reason
        // fails the case.
        const char* reason;
    } cases[] = {
        {"a voxel past the chunk", [](BarePeer& p) { p.Place(kSide + 1, 0, 0, {0, 0, 0}, 1); }, "lies outside its chunk"},
        {"an unknown block id", [](BarePeer& p) { p.Place(0, 0, 0, {0, 0, 0}, 999); }, "block id 999, which does not exist"},
        {"a negative block id", [](BarePeer& p) { p.Place(0, 0, 0, {0, 0, 0}, -1); }, "block id -1"},
        {"a change far from the player", [](BarePeer& p) { p.Place(0, 0, 0, {20, 0, 0}, 1); }, "is farther than"},
        {"a chunk request far away", [](BarePeer& p) { p.Call(msg::SendVoxelData, {p.Id(), 0, 0, 30}); }, "is farther than"},
        {"a range too large", [](BarePeer& p) { p.Call(msg::UpdatePlayerRange, {p.Id(), 100000}); }, "outside 0 to"},
        {"a chunk outside the world", [](BarePeer& p) { p.Call(msg::UpdatePlayerPosition, {p.Id(), 1 << 30, 0, 0}); },
         "lies outside the world"},
        {"too many chunk requests in flight", [](BarePeer& p) {
             for (int i = 0; i < 3; ++i) p.Call(msg::SendVoxelData, {p.Id(), 0, 0, 0});
         }, "More than 0 chunk requests in flight"},
        {"too many block changes", [](BarePeer& p) {
             for (int i = 0; i < 4; ++i) p.Place(i, 0, 0, {0, 0, 0}, 2);
         }, "More than 1 block changes a second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case needs a fresh server. Peers go first, then the statics and the scene objects,
        // and a frame is run before the new server starts, so that nothing of the last case is
        // left beside it.
        peers.clear();
        ResetVoxelStatics();
        ConnectionInitializer::Host = nullptr;
        for (SceneObject* o : rt.ActiveObjects()) Destroy(o);
        Step();
        // Low limits let a few messages go over: with 0 requests allowed a single waiting one is
        // too many, and a burst of 2 lets about two of four quick changes through.
        StartServer(true, [](KaveltServer& s) {
            s.Limits.chunkRequests = 0;
            s.Limits.blockChangesPerSecond = 1;
            s.Limits.blockChangeBurst = 2;
        });
        BarePeer& p = Join();
        BarePeer& other = Join();
        p.Call(msg::UpdatePlayerPosition, {p.Id(), 0, 0, 0});
        p.Call(msg::UpdatePlayerRange, {p.Id(), 2});
        ASSERT_TRUE(Until([&] { return server->PlayerChunkSpawnDistances.count(p.Id()) == 1; }));
        LogCapture log;
        std::string stringCase = c.what;
        c.send(p);
        ASSERT_TRUE(Until([&] { return p.lost; }));
        bool logged = false;
        for (const LogEntry& e : log.Entries()) logged |= e.text.find(c.reason) != std::string::npos;
        EXPECT_TRUE(logged);
        if (stringCase != "too many block changes") {
            EXPECT_TRUE(other.changes.empty());
            EXPECT_NE(ServerVoxel({0, 0, 0}, 0, 0, 0), 999);
        } else {
            EXPECT_LE(other.changes.size(), 2u);  // what came within the burst went through, no more
        }
        EXPECT_FALSE(other.lost);
    }
}

TEST_F(KaveltServerTest, AClientLeavingMidStreamLeavesTheServerServing) {
    StartServer();
    BarePeer& a = Join();
    BarePeer& b = Join();
    for (int x = -2; x <= 2; ++x) a.Call(msg::SendVoxelData, {a.Id(), x, 0, 0});
    a.host.reset();  // gone with requests in flight
    b.Call(msg::SendVoxelData, {b.Id(), 1, 0, 1});
    b.Place(2, 0, 2, {1, 0, 1}, 2);
    ASSERT_TRUE(Until([&] { return !b.chunkData.empty() && !b.changes.empty(); }));
    EXPECT_EQ(b.chunkData[0].first, Index(1, 0, 1));
    EXPECT_EQ(ConnectionInitializer::Host->Players(), std::vector<net::PlayerId>{b.Id()});
    // The requests a left behind must be dropped with it: a count above 0 would mean work is still
    // held for a player who is gone.
    EXPECT_EQ(server->WaitingRequests(), 0);
}

TEST_F(KaveltServerTest, ALateJoinerGetsTheNetworkObjectAndTheCurrentChunkData) {
    StartServer();
    BarePeer& early = Join();
    early.Place(3, 1, 2, {0, 0, 0}, 2);
    ASSERT_TRUE(Until([&] { return !early.changes.empty(); }));
    BarePeer& late = Join();
    EXPECT_EQ(late.spawned, std::vector<std::string>{"KaveltNetwork"});
    // The late peer saw no echo of the change, so only the chunk data can tell it of the block.
    late.Call(msg::SendVoxelData, {late.Id(), 0, 0, 0});
    ASSERT_TRUE(Until([&] { return !late.chunkData.empty(); }));
    std::u16string text;
    ASSERT_TRUE(ChunkTextFromBytes(late.chunkData[0].second, text));
    std::vector<std::uint16_t> voxels(kSide * kSide * kSide);
    DecompressData(text, voxels, "0,0,0");
    // x runs fastest, then y, then z: voxel (3, 1, 2) with side 4 is at 3 + 4 + 32 = 39.
    EXPECT_EQ(voxels[3 + 1 * kSide + 2 * kSide * kSide], 2);
}

TEST_F(KaveltServerTest, AChangeOneStepOutsideItsChunkReachesTheChunkThatOwnsTheVoxel) {
    StartServer();
    BarePeer& a = Join();
    // With side 4 the last voxel is 3, so x = 4 is one step past it and is moved on to the next
    // chunk; kSide + 1 is refused, as the limits test shows.
    a.Place(kSide, 0, 0, {0, 0, 0}, 2);  // voxel 0 of chunk (1, 0, 0), as a ray at the border gives it
    ASSERT_TRUE(Until([&] { return !a.changes.empty(); }));
    EXPECT_EQ(ServerVoxel({1, 0, 0}, 0, 0, 0), 2);
}

}  // namespace
}  // namespace kv::voxeltest
