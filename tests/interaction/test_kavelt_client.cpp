// The client in this process with a real world, a bare server on loopback: a client's change shows
// only when the server's echo arrives, chunk data requests and their limit, replies for chunks that
// have gone, the reported range, and a lost connection.
#include <gtest/gtest.h>

#include "content/storage/ChunkDataCodec.h"
#include "core/ChunkLoader.h"
#include "core/Voxel.h"
#include "platform/Log.h"
#include "tests/interaction/NetworkFixture.h"

namespace kv::voxeltest {
namespace {

// Server and client share this process, so nothing arrives unless both are driven: Connect and
// Until pass the bare server to StepUntil along with the runtime. The server has no world of its
// own and answers only what a test tells it to, which lets a test look at the client between its
// request and the reply.
class KaveltClientTest : public VoxelWorldFixture {
protected:
    // The default of 0 does not stop requests: the place test connects with it and still waits for
    // one to arrive.
    void Connect(int maxRequests = 0) {
        StartWorld([&](Engine& e) {
            e.lEnableMultiplayer = true;
            e.lMultiplayerTrackPosition = true;
            // Saving starts switched on, so that finding it off after the connection proves that
            // connecting changed it.
            e.lSaveVoxelData = true;
            e.lMaxChunkDataRequests = maxRequests;
        });
        net::ServerOptions o;
        o.bindAddress = "127.0.0.1";
        o.password = kPassword;
        ASSERT_TRUE(server.host->StartServer(o));
        // The client never creates the network object itself. It is spawned here before anyone has
        // joined, and the wait below ends only once the new client has received it.
        server.host->SpawnEverywhere({"KaveltNetwork", {}, glm::quat(1, 0, 0, 0), 0});
        SceneObject* init = rt.CreateObject("Network");
        auto* ci = init->AddComponent<ConnectionInitializer>();
        ci->KaveltNetworkTemplate = MakeNetworkTemplate(rt);
        ci->ConnectToServerAtLaunch = true;
        ci->ServerIP = "127.0.0.1";
        // The options above name no port, so the client has to be given the one the host reports.
        ci->Port = server.host->Port();
        ci->ServerPassword = kPassword;
        ASSERT_TRUE(StepUntil(rt, [&] { return Engine::KaveltNetwork != nullptr; }, {&server}));
        client = Engine::KaveltNetwork->GetComponent<KaveltClient>();
        ASSERT_TRUE(client->IsConnectedClient());
    }
    // Answers with a whole chunk of one id, compressed and then turned into bytes as the client
    // expects. Player 1 is the only client these tests connect.
    void Reply(Index c, std::uint16_t fill) {
        std::vector<std::uint16_t> voxels(kSide * kSide * kSide, fill);
        server.host->CallPlayer(1, msg::ReceiveVoxelData, {c.x, c.y, c.z, ChunkTextToBytes(*CompressData(voxels, "t"))});
    }
    bool Until(const std::function<bool()>& done) { return StepUntil(rt, done, {&server}); }

    BarePeer server;
    KaveltClient* client = nullptr;
};

TEST_F(KaveltClientTest, ConnectingTurnsSavingOffAndLogs) {
    // The capture has to exist before Connect, because the message is logged during it.
    LogCapture log;
    Connect();
    EXPECT_FALSE(Engine::SaveVoxelData);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "KaveltClient: Connected to server."));
}

TEST_F(KaveltClientTest, APlaceChangesTheWorldOnlyWhenTheEchoArrives) {
    Connect();
    Chunk* c = MakeChunk({0, 0, 0});
    ASSERT_TRUE(Until([&] { return !server.requests.empty(); }));
    // Filling the chunk with 0 gives the voxel a known value, so the later checks can tell an
    // early local change from none.
    Reply({0, 0, 0}, 0);
    ASSERT_TRUE(Until([&] { return c->VoxelsDone; }));
    Voxel::PlaceBlock(VoxelInfo(Index(1, 1, 1), c), 1);
    EXPECT_EQ(c->GetVoxel(1, 1, 1), 0);
    ASSERT_TRUE(Until([&] { return !server.changes.empty(); }));
    const Change sent = server.changes[0];
    EXPECT_EQ((std::vector<int>{sent.sender, sent.x, sent.y, sent.z, sent.data}), (std::vector<int>{1, 1, 1, 1, 1}));
    Step(5);
    EXPECT_EQ(c->GetVoxel(1, 1, 1), 0);  // nothing until the server says so
    // The arguments are the sender, the voxel's x, y and z, the chunk's x, y and z, and last the
    // block id.
    server.host->CallPlayer(1, msg::ReceivePlaceBlock, {1, 1, 1, 1, 0, 0, 0, 1});
    ASSERT_TRUE(Until([&] { return c->GetVoxel(1, 1, 1) == 1; }));
}

TEST_F(KaveltClientTest, DataRequestsWaitForAFreePlaceAndEveryReplyFreesOne) {
    Connect(1);
    MakeChunk({0, 0, 0});
    MakeChunk({5, 0, 0});
    ASSERT_TRUE(Until([&] { return !server.requests.empty(); }));
    // A second request would be an error, and there is no event to wait for, so a fixed number of
    // rounds gives it time to show up.
    StepRounds(rt, 20, {&server});
    ASSERT_EQ(server.requests.size(), 1u);  // the limit holds
    EXPECT_EQ(Chunk::CurrentChunkDataRequests, 1);
    const Index first = server.requests[0].chunk;
    // The first chunk goes before its answer comes: the answer must still free its place.
    Destroy(&ChunkManager::GetChunkComponent(first)->Object());
    Step();
    Reply(first, 1);
    // With a limit of 1 the second request can leave only if the reply for the destroyed chunk
    // brought the count down.
    ASSERT_TRUE(Until([&] { return server.requests.size() == 2; }));
    const Index second = server.requests[1].chunk;
    EXPECT_NE(second, first);
    Reply(second, 1);
    ASSERT_TRUE(Until([&] { return Chunk::CurrentChunkDataRequests == 0; }));
    Chunk* left = ChunkManager::GetChunkComponent(second);
    ASSERT_NE(left, nullptr);
    EXPECT_TRUE(left->VoxelsDone);
    EXPECT_EQ(left->GetVoxel(2, 2, 2), 1);
}

TEST_F(KaveltClientTest, TheRangeReportedIsTheRangeOfChunksHeld) {
    std::vector<int> ranges;
    // Set before connecting so that no report is missed. Argument 0 is the player, argument 1 the
    // range.
    server.host->Table().SetHandler(msg::UpdatePlayerRange,
                                    [&](net::PlayerId, const net::NetArgs& a) { ranges.push_back(net::IntArg(a, 1)); });
    Connect();
    SceneObject* walker = rt.CreateObject("walker");
    // Called by hand, as the loader is added only after the connection is made.
    walker->AddComponent<ChunkLoader>()->OnConnectedToServer();
    ASSERT_TRUE(Until([&] { return !ranges.empty(); }));
    // Spawn distance 1 and despawn distance 2 in the fixture: chunks stay loaded out to 3.
    EXPECT_EQ(ranges[0], 3);
}

TEST_F(KaveltClientTest, ALostConnectionRemovesTheNetworkObjectAndBlockActionsAreDropped) {
    Connect();
    Chunk* c = MakeChunk({0, 0, 0});
    server.host->Shutdown();
    ASSERT_TRUE(Until([&] { return Engine::KaveltNetwork == nullptr; }));
    LogCapture log;
    Voxel::PlaceBlock(VoxelInfo(Index(1, 1, 1), c), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Kavelt: There is no network object; the block change is dropped."));
    // The server never sent data for this chunk, so the check is only that the dropped block did
    // not get in.
    EXPECT_NE(c->GetVoxel(1, 1, 1), 1);
}

}  // namespace
}  // namespace kv::voxeltest
