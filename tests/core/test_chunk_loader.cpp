// ChunkLoader: a spawn request whenever the object enters another chunk, and the position and
// range reports of a network client.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/ChunkLoader.h"
#include "tests/support/FakeVoxelNetwork.h"
#include "tests/support/VoxelWorldFixture.h"

namespace kv {
namespace {

using voxeltest::FakeVoxelNetwork;

// Records, after each frame's per-frame work, whether a spawn sequence was running. With spawn
// distance 0 and a budget that is never used up, a sequence runs exactly in the frame that
// requested it, so this is the record of spawn requests.
class SpawnProbe : public Behaviour<SpawnProbe> {
public:
    // One entry per frame since the probe was made, so the last element belongs to the latest step
    // and the whole vector can be compared with an expected history.
    std::vector<bool> frames;
    void OnAfterFrame() override { frames.push_back(ChunkManager::SpawningChunks); }
};

// Worlds with chunks of side 16, one loader and one probe. A test calls Start first, then
// AddNetwork if it needs a network, then moves the loader frame by frame.
class ChunkLoaderTest : public voxeltest::VoxelWorldFixture {
protected:
    void Start(const std::function<void(Engine&)>& configure = {}) {
        StartWorld([&](Engine& e) {
            e.lChunkSideLength = 16;
            e.lChunkSpawnDistance = 0;
            // Runs after the defaults above, so a test's values win: StartTracking replaces spawn
            // distance 0 with 3. The check matters because calling an empty std::function throws.
            if (configure) configure(e);
        });
        UseCountingClock(1 << 30);
        // Made after the first frame, so that its first check is the test's.
        loader = rt.CreateObject("Player")->AddComponent<ChunkLoader>();
        probe = rt.CreateObject("Probe")->AddComponent<SpawnProbe>();
    }
    // Publishes the fake through the engine's static reference. No frame runs in here, so a test
    // can still set the connection flags before the loader's next check.
    FakeVoxelNetwork* AddNetwork() {
        SceneObject* obj = rt.CreateObject("KaveltNetwork");
        FakeVoxelNetwork* n = obj->AddComponent<FakeVoxelNetwork>();
        Engine::KaveltNetwork = obj;
        return n;
    }
    // Moves the loader's object, runs one frame and tells whether a spawn sequence was requested.
    bool MoveTo(glm::vec3 position) {
        // The position has to be set before the step, because the loader's check happens within
        // that frame. The step also guarantees that the probe has an entry to read.
        loader->transform().SetPosition(position);
        Step();
        return probe->frames.back();
    }

    // Both stay null until Start has run, so MoveTo must not be called earlier.
    ChunkLoader* loader = nullptr;
    SpawnProbe* probe = nullptr;
};

TEST_F(ChunkLoaderTest, RequestsASequenceAtEveryCrossingAndNeverInsideAChunk) {
    Start();
    struct Move {
        float x;
        bool request;
        int chunkX;
    };
    const Move moves[] = {
        {8, true, 0},      // the first check always requests
        {12, false, 0},    {15.4f, false, 0},  // rounds to 15
        {16.2f, true, 1},  {15.0f, true, 0},   {16.0f, true, 1},  // back and forth
        {20, false, 1},    {15.6f, false, 1},  // rounds to 16
        {15.4f, true, 0},  {-5, false, 0},     {-15.4f, false, 0},  // truncation: still chunk 0
        {-16, true, -1},   {-20, false, -1},   {-15, true, 0}};
    for (const Move& m : moves) {
        EXPECT_EQ(MoveTo({m.x, 3, 3}), m.request) << "x = " << m.x;
        EXPECT_EQ(loader->currentPos, Index(m.chunkX, 0, 0)) << "x = " << m.x;
        // Asserted rather than expected, since the next line dereferences the optional.
        ASSERT_TRUE(loader->LastPos.has_value());
        EXPECT_EQ(*loader->LastPos, loader->currentPos);
    }
}

TEST_F(ChunkLoaderTest, CrossingsOnEveryAxisCount) {
    Start();
    EXPECT_TRUE(MoveTo({1, 1, 1}));
    EXPECT_TRUE(MoveTo({1, 17, 1}));
    EXPECT_EQ(loader->currentPos, Index(0, 1, 0));
    EXPECT_TRUE(MoveTo({1, 17, 40}));
    EXPECT_EQ(loader->currentPos, Index(0, 1, 2));
    // 18 / 16 is 1 and 41 / 16 is 2, so all three axes stay in chunk (0, 1, 2). The next move
    // changes all three at once and is still one crossing.
    EXPECT_FALSE(MoveTo({2, 18, 41}));
    EXPECT_TRUE(MoveTo({-40, -40, -40}));
    EXPECT_EQ(loader->currentPos, Index(-2, -2, -2));
}

TEST_F(ChunkLoaderTest, StandingStillRequestsOnlyOnce) {
    Start();
    loader->transform().SetPosition({100, 0, 0});
    Step(5);
    // 100 / 16 puts the object in chunk 6. The first check requests, and the four later frames
    // find the chunk unchanged.
    EXPECT_EQ(probe->frames, (std::vector<bool>{true, false, false, false, false}));
}

TEST_F(ChunkLoaderTest, DoesNothingBeforeTheEngineIsInitialized) {
    Start([](Engine& e) { e.lBlocks.clear(); });  // ends start-up early
    // These two assertions pin the state: the chunk manager is ready and the engine is not, so the
    // refusals below come from the engine's flag.
    ASSERT_FALSE(Engine::Initialized);
    ASSERT_TRUE(ChunkManager::Initialized);
    EXPECT_FALSE(MoveTo({1, 1, 1}));
    EXPECT_FALSE(MoveTo({40, 1, 1}));
    EXPECT_FALSE(loader->LastPos.has_value());
}

TEST_F(ChunkLoaderTest, DoesNothingBeforeTheChunkManagerIsInitialized) {
    Start();
    ChunkManager::Initialized = false;
    EXPECT_FALSE(MoveTo({1, 1, 1}));
    // A blocked check must leave no trace. If it stored the position, the move to the same place
    // below would look like standing still and request nothing.
    EXPECT_FALSE(loader->LastPos.has_value());
    ChunkManager::Initialized = true;
    EXPECT_TRUE(MoveTo({1, 1, 1}));
}

TEST_F(ChunkLoaderTest, InNetworkModeWaitsForAConnectionOrAServer) {
    Start([](Engine& e) { e.lEnableMultiplayer = true; });
    EXPECT_FALSE(MoveTo({1, 1, 1})) << "no network object at all";
    FakeVoxelNetwork* net = AddNetwork();
    EXPECT_FALSE(MoveTo({40, 1, 1})) << "neither connected nor a server";
    EXPECT_FALSE(loader->LastPos.has_value());
    net->connectedClient = true;
    // The same position as in the refused move before it, now accepted because the refused checks
    // recorded nothing.
    EXPECT_TRUE(MoveTo({40, 1, 1}));
    EXPECT_EQ(loader->currentPos, Index(2, 0, 0));

    net->connectedClient = false;
    net->server = true;
    // 80 / 16 is chunk 5, a real crossing from chunk 2, so the request shows that the server flag
    // is enough without a client connection.
    EXPECT_TRUE(MoveTo({80, 1, 1})) << "a server follows its own player too";
}

TEST_F(ChunkLoaderTest, WithoutPositionTrackingCrossingsSendNothing) {
    Start([](Engine& e) { e.lEnableMultiplayer = true; });
    FakeVoxelNetwork* net = AddNetwork();
    net->connectedClient = true;
    EXPECT_TRUE(MoveTo({1, 1, 1}));
    EXPECT_TRUE(MoveTo({17, 1, 1}));
    EXPECT_TRUE(MoveTo({1, 1, 1}));
    EXPECT_TRUE(net->positions.empty());
    EXPECT_TRUE(net->ranges.empty());
}

TEST_F(ChunkLoaderTest, WithPositionTrackingEachCrossingIsReported) {
    Start([](Engine& e) {
        e.lEnableMultiplayer = true;
        e.lMultiplayerTrackPosition = true;
    });
    FakeVoxelNetwork* net = AddNetwork();
    net->connectedClient = true;
    MoveTo({1, 1, 1});
    MoveTo({5, 9, 2});  // same chunk: no message
    MoveTo({17, 1, 1});
    MoveTo({1, 1, 1});
    // -33 / 16 truncates to -2, the last entry expected below. The return to chunk 0 before it is
    // reported again, so reports are not limited to chunks seen for the first time.
    MoveTo({1, 1, -33});
    EXPECT_EQ(net->positions,
              (std::vector<Index>{Index(0, 0, 0), Index(1, 0, 0), Index(0, 0, 0), Index(0, 0, -2)}));
    EXPECT_TRUE(net->ranges.empty()) << "the range goes with the initial report only";
}

// The network object is present and connected, yet spawn requests go on locally and nothing is
// sent, because tracking alone does not turn the reports on.
TEST_F(ChunkLoaderTest, PositionsAreNotSentWithoutMultiplayer) {
    Start([](Engine& e) { e.lMultiplayerTrackPosition = true; });
    FakeVoxelNetwork* net = AddNetwork();
    net->connectedClient = true;
    EXPECT_TRUE(MoveTo({1, 1, 1}));
    EXPECT_TRUE(MoveTo({17, 1, 1}));
    EXPECT_TRUE(net->positions.empty());
}

// ---- initial report -------------------------------------------------------------------------

class ChunkLoaderReport : public ChunkLoaderTest {
protected:
    void StartTracking(bool track) {
        Start([&](Engine& e) {
            e.lEnableMultiplayer = true;
            e.lMultiplayerTrackPosition = track;
            e.lChunkSpawnDistance = 3;
        });
        // Places the object in chunk (2, 0, -1), as 40 / 16 is 2 and -20 / 16 is -1, without
        // running a frame. The loader's first check is left to the test.
        loader->transform().SetPosition({40, 1, -20});
    }
};

TEST_F(ChunkLoaderReport, ConnectionReportsPositionAndRange) {
    StartTracking(true);
    FakeVoxelNetwork* net = AddNetwork();
    net->connectedClient = true;
    loader->OnConnectedToServer();
    Step();
    // The frame's check reports the crossing into the first chunk; the initial report follows.
    EXPECT_EQ(net->positions, (std::vector<Index>{Index(2, 0, -1), Index(2, 0, -1)}));
    EXPECT_EQ(net->ranges, std::vector<int>{3});
    Step(3);
    EXPECT_EQ(net->ranges.size(), 1u) << "reported once";
}

// The connection callback comes before there is a network object. The report has to stay pending
// through the three frames and go out in the first frame that finds a connected network.
TEST_F(ChunkLoaderReport, TheReportWaitsForTheNetworkObject) {
    StartTracking(true);
    loader->OnConnectedToServer();
    Step(3);
    FakeVoxelNetwork* net = AddNetwork();
    net->connectedClient = true;
    EXPECT_TRUE(net->ranges.empty());
    Step();
    EXPECT_EQ(net->ranges, std::vector<int>{3});
    // Looks at the last entry because the crossing check can report the same chunk ahead of the
    // initial report.
    EXPECT_EQ(net->positions.back(), Index(2, 0, -1));
}

TEST_F(ChunkLoaderReport, NoReportWithoutPositionTracking) {
    StartTracking(false);
    FakeVoxelNetwork* net = AddNetwork();
    net->connectedClient = true;
    loader->OnConnectedToServer();
    // Several frames, so that a report held back and sent late would be caught too.
    Step(3);
    EXPECT_TRUE(net->positions.empty());
    EXPECT_TRUE(net->ranges.empty());
}

}  // namespace
}  // namespace kv
