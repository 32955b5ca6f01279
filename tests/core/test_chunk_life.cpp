// Chunk life: creation and registration, obtaining data, timeouts, end-of-frame rebuilds and
// removals with saving, neighbour announcement, the add-to-queue-when-ready routine and the data
// request routine of a network client.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/storage/ChunkDataCodec.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "tests/support/TempFolder.h"
#include "tests/support/FakeVoxelNetwork.h"
#include "tests/support/VoxelWorldFixture.h"

namespace kv {
namespace {

using voxeltest::FakeVoxelNetwork;

// The tests follow a chunk from creation to removal, with a scripted generator, a fake network and
// a data folder of their own. A test starts the world, makes chunks by index, sets chunk fields or
// static switches by hand and steps frames. What belongs to the end of a frame is checked after a
// step, the rest right after the call. The registry, the update queue, the stored data and the
// count of open requests are static and shared by the chunks, so one chunk's actions show up there
// and in its neighbours' slots.
constexpr int S = 16;

// Chunks of side 16 with storage and a mesh builder; the data folder is a fresh folder.
class ChunkLifeTest : public voxeltest::VoxelWorldFixture {
protected:
    // Both go onto the template before a chunk is cloned from it, so the clones come with storage
    // and a mesh builder.
    ChunkLifeTest() {
        Files::SetDataFolder(folder.Path() + "/data");
        chunkTemplate->AddComponent<ChunkDataFiles>();
        EnableMeshing();
    }

    // configure runs after the side is set and so has the last word on the settings. The check is
    // needed because calling an empty std::function throws.
    void Start(const std::function<void(Engine&)>& configure = {}) {
        StartWorld([&](Engine& e) {
            e.lChunkSideLength = S;
            if (configure) configure(e);
        });
    }
    // Returns the slot itself, so tests can plant a link as well as read one.
    static Chunk*& Slot(Chunk* c, Direction d) { return c->NeighborChunks[static_cast<int>(d)]; }
    // Compares addresses and does not look into c, so it can also be asked about a chunk that has
    // been destroyed.
    static bool Queued(const Chunk* c) {
        return std::find(ChunkManager::ChunkUpdateQueue.begin(), ChunkManager::ChunkUpdateQueue.end(), c) !=
               ChunkManager::ChunkUpdateQueue.end();
    }
    // An empty mesh is enough to make the chunk count as one that shows a mesh, without a run of
    // the mesh builder.
    static void GiveMesh(Chunk* c) { c->Object().GetComponent<MeshHolder>()->sharedMesh = std::make_shared<Mesh>(); }

    test::TempFolder folder;
};

// ---- creation -------------------------------------------------------------------------------

TEST_F(ChunkLifeTest, CreationTakesTheIndexFromThePositionAndRegisters) {
    Start();
    Chunk* c = MakeChunk({2, -1, 3});
    EXPECT_EQ(c->ChunkIndex, Index(2, -1, 3));
    EXPECT_EQ(c->transform().position(), glm::vec3(32, -16, 48)) << "index × S";
    EXPECT_EQ(c->SideLength, S);
    EXPECT_EQ(c->SquaredSideLength, S * S);
    EXPECT_EQ(c->GetDataLength(), S * S * S);
    for (Chunk* n : c->NeighborChunks) EXPECT_EQ(n, nullptr);
    EXPECT_TRUE(c->Fresh);
    EXPECT_EQ(c->MeshCreator, c->Object().GetComponent<ChunkMeshCreator>());
    EXPECT_EQ(ChunkManager::GetChunkComponent(2, -1, 3), c);
    EXPECT_EQ(ChunkManager::GetChunk(Index(2, -1, 3)), &c->Object());
    EXPECT_EQ(ChunkManager::Chunks.size(), 1u);
}

// Truncating differs from rounding down for negative values: -1.5 becomes -1, not -2. The chunk is
// then moved to index × S, so the fractions are gone: (2, -1, 0) gives (32, -16, 0).
TEST_F(ChunkLifeTest, CreationTruncatesThePositionTowardZero) {
    Start();
    SceneObject* obj = rt.Clone(*chunkTemplate, glm::vec3(2.7f, -1.5f, 0.9f), glm::quat(1, 0, 0, 0));
    Chunk* c = obj->GetComponent<Chunk>();
    EXPECT_EQ(c->ChunkIndex, Index(2, -1, 0));
    EXPECT_EQ(obj->transform().position(), glm::vec3(32, -16, 0));
}

// Per axis the position is index × S × scale: 2·16·2 = 64, -1·16·1 = -16 and 3·16·0.5 = 24. The
// index itself is not scaled.
TEST_F(ChunkLifeTest, CreationPositionIsMultipliedByTheObjectsScale) {
    chunkTemplate->transform().SetLocalScale({2, 1, 0.5f});
    Start();
    Chunk* c = MakeChunk({2, -1, 3});
    EXPECT_EQ(c->ChunkIndex, Index(2, -1, 3));
    EXPECT_EQ(c->transform().position(), glm::vec3(64, -16, 24));
}

TEST_F(ChunkLifeTest, DestroyedChunksLeaveTheRegistryTheQueueAndTheirNeighboursLinks) {
    Start();
    Chunk* c = MakeChunk({0, 0, 0});
    Chunk* right = MakeChunk({1, 0, 0});
    Chunk* up = MakeChunk({0, 1, 0});
    Chunk* far = MakeChunk({5, 0, 0});
    // GetNeighbors looks in the registry, so it is called once the chunks exist. Each chunk calls
    // it for itself, because it fills the caller's slots and not those of the neighbours.
    c->GetNeighbors();
    right->GetNeighbors();
    up->GetNeighbors();
    ASSERT_EQ(Slot(right, Direction::left), c);
    ASSERT_EQ(Slot(up, Direction::down), c);
    // Without this the chunk would not be in the queue, and the check that it has left the queue
    // would prove nothing.
    ChunkManager::AddChunkToUpdateQueue(c);
    ChunkManager::SpawningChunks = true;  // keeps the manager from working the queue off

    Destroy(&c->Object());
    EXPECT_EQ(ChunkManager::GetChunkComponent(0, 0, 0), c) << "registered until the end of the frame";
    Step();
    ChunkManager::SpawningChunks = false;
    EXPECT_EQ(ChunkManager::GetChunkComponent(0, 0, 0), nullptr);
    EXPECT_EQ(ChunkManager::Chunks.size(), 3u);
    EXPECT_FALSE(Queued(c));
    EXPECT_EQ(Slot(right, Direction::left), nullptr);
    EXPECT_EQ(Slot(up, Direction::down), nullptr);
    EXPECT_EQ(ChunkManager::GetChunkComponent(5, 0, 0), far);
}

// ---- obtaining data -------------------------------------------------------------------------

TEST_F(ChunkLifeTest, GeneratedChunksAreDoneAndKnowWhetherTheyAreEmpty) {
    Start();
    generator->bottomBlock = 1;
    Chunk* filled = MakeChunk({0, 0, 0});
    EXPECT_TRUE(filled->VoxelsDone);
    EXPECT_FALSE(filled->Empty);
    EXPECT_EQ(filled->GetVoxelSimple(3, 0, 4), 1);
    EXPECT_EQ(filled->GetVoxelSimple(3, 1, 4), 0);

    // Now the generator writes no block. Empty and VoxelsDone are separate: a chunk of zeros is
    // complete, not still waiting for data.
    generator->bottomBlock = 0;
    Chunk* empty = MakeChunk({1, 0, 0});
    EXPECT_TRUE(empty->VoxelsDone);
    EXPECT_TRUE(empty->Empty);
}

TEST_F(ChunkLifeTest, StoredDataIsLoadedInsteadOfGeneratedWhenSavingIsOn) {
    std::vector<std::uint16_t> stored(S * S * S, 0);
    // The voxel (5, 6, 7) lies at 5 + 6·16 + 7·256 = 1893. The bottom layer that the generator
    // would write is missing from this data, so a mix of loaded and generated voxels would be
    // noticed.
    stored[5 + 6 * S + 7 * S * S] = 3;
    Start([](Engine& e) { e.lSaveVoxelData = true; });
    // Stored data is compressed and keyed by the chunk index as text. It must be in place before
    // MakeChunk, which looks for it during creation.
    ChunkDataFiles::TempChunkData["0,0,0"] = *CompressData(stored, "0,0,0");

    Chunk* loaded = MakeChunk({0, 0, 0});
    EXPECT_EQ(loaded->VoxelData, stored);
    EXPECT_TRUE(loaded->VoxelsDone);
    EXPECT_FALSE(loaded->Empty);

    Chunk* generated = MakeChunk({1, 0, 0});  // nothing stored
    EXPECT_EQ(generated->GetVoxelSimple(0, 0, 0), 1);
    EXPECT_TRUE(generated->VoxelsDone);
}

TEST_F(ChunkLifeTest, StoredDataIsIgnoredWhenSavingIsOff) {
    Start();
    // Filled with 3, unlike the generator's single layer of 1, so a chunk loaded by mistake would
    // fail at both voxels tested.
    std::vector<std::uint16_t> stored(S * S * S, 3);
    ChunkDataFiles::TempChunkData["0,0,0"] = *CompressData(stored, "0,0,0");
    Chunk* c = MakeChunk({0, 0, 0});
    EXPECT_EQ(c->GetVoxelSimple(0, 0, 0), 1) << "generated";
    EXPECT_EQ(c->GetVoxelSimple(0, 1, 0), 0);
}

// ---- timeouts -------------------------------------------------------------------------------

struct TimeoutCase {
    // Time passed to each step. The timeout is 2 and must be exceeded: frames of 0.5 reach 2.0 in
    // the fourth, which is not enough, and 2.5 in the fifth. Frames of 0.7 reach 2.1 in the third.
    double frame;
    int flaggedInFrame;  // first frame whose end-of-frame pass removes the chunk
};

class ChunkTimeout : public ChunkLifeTest, public testing::WithParamInterface<TimeoutCase> {};

TEST_P(ChunkTimeout, FlagsTheChunkOnceItsLifetimeExceedsTheTimeout) {
    Start([](Engine& e) { e.lChunkTimeout = 2; });
    Chunk* c = MakeChunk({0, 0, 0});
    c->EnableTimeout = true;
    // Turns false once the object is gone. After the last step c must not be used, so the test
    // asks this reference and the registry.
    ObjectRef ref(&c->Object());
    for (int frame = 1; frame < GetParam().flaggedInFrame; ++frame) {
        rt.step(GetParam().frame);
        ASSERT_TRUE(ref) << "frame " << frame;
        EXPECT_FALSE(c->FlaggedToRemove);
        EXPECT_FLOAT_EQ(c->Lifetime, static_cast<float>(frame * GetParam().frame));
    }
    rt.step(GetParam().frame);
    EXPECT_FALSE(ref) << "flagged and, with saving off, removed in the same pass";
    EXPECT_EQ(ChunkManager::GetChunkComponent(0, 0, 0), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Frames, ChunkTimeout,
                         testing::Values(TimeoutCase{0.5, 5},  // 2.0 is not above 2
                                         TimeoutCase{1.0, 3}, TimeoutCase{0.7, 3}, TimeoutCase{0.25, 9},
                                         TimeoutCase{3.0, 1}));

TEST_F(ChunkLifeTest, LifetimeOnlyCountsWithTimeoutsOnAndTheChunksTimeoutSet) {
    Start([](Engine& e) { e.lChunkTimeout = 2; });
    Chunk* plain = MakeChunk({0, 0, 0});
    Step(5);
    // Longer than the timeout in a single frame, so the chunk would be gone if its lifetime
    // counted. Here the chunk's own EnableTimeout is missing; in the second half it is the Engine
    // switch.
    rt.step(3.0);
    EXPECT_EQ(plain->Lifetime, 0.0f);
    EXPECT_FALSE(plain->FlaggedToRemove);

    Engine::EnableChunkTimeout = false;
    plain->EnableTimeout = true;
    rt.step(3.0);
    EXPECT_EQ(plain->Lifetime, 0.0f);
    EXPECT_FALSE(plain->FlaggedToRemove);
    EXPECT_EQ(ChunkManager::GetChunkComponent(0, 0, 0), plain);
}

// ---- rebuilds -------------------------------------------------------------------------------

struct RebuildCase {
    // The first case meets the four conditions, and each of the others turns over a single one, so
    // a failure names the condition that was ignored.
    bool flagged, voxelsDone, disableMesh, generateMeshes;
};

class ChunkRebuild : public ChunkLifeTest, public testing::WithParamInterface<RebuildCase> {};

TEST_P(ChunkRebuild, HappensOnlyWhenFlaggedDoneAllowedAndSwitchedOn) {
    const RebuildCase& r = GetParam();
    Start();
    Chunk* c = MakeChunk({0, 0, 0});
    // Written after creation, which sets VoxelsDone itself, so that the case alone decides the
    // state before the step.
    c->FlaggedToUpdate = r.flagged;
    c->VoxelsDone = r.voxelsDone;
    c->DisableMesh = r.disableMesh;
    Engine::GenerateMeshes = r.generateMeshes;
    Step();
    const bool rebuilt = r.flagged && r.voxelsDone && !r.disableMesh && r.generateMeshes;
    EXPECT_EQ(HasMesh(c), rebuilt);
    EXPECT_EQ(c->FlaggedToUpdate, r.flagged && !rebuilt) << "the flag stays until a rebuild";
}

INSTANTIATE_TEST_SUITE_P(Conditions, ChunkRebuild,
                         testing::Values(RebuildCase{true, true, false, true}, RebuildCase{false, true, false, true},
                                         RebuildCase{true, false, false, true}, RebuildCase{true, true, true, true},
                                         RebuildCase{true, true, false, false}));

TEST_F(ChunkLifeTest, RebuildAnnouncesTheChunkToNeighboursThatShowAMesh) {
    Start();
    Chunk* c = MakeChunk({0, 0, 0});
    Chunk* right = MakeChunk({1, 0, 0});
    GiveMesh(right);
    // Linked by hand in one direction. The link back from right can then come only from the
    // rebuild of c, which announces the chunk through its own slots.
    Slot(c, Direction::right) = right;
    c->FlaggedToUpdate = true;
    Step();
    EXPECT_TRUE(HasMesh(c));
    EXPECT_EQ(Slot(right, Direction::left), c);
    EXPECT_TRUE(Queued(right));
}

// ---- removal --------------------------------------------------------------------------------

class ChunkRemoval : public ChunkLifeTest {
protected:
    // Two chunks with different voxels, both flagged to remove.
    std::vector<ObjectRef> FlagTwo() {
        // Indices 0 and 3 leave a gap, so the chunks are not neighbours. Each gets a voxel of its
        // own below, so that data stored under the wrong key is noticed.
        Chunk* a = MakeChunk({0, 0, 0});
        Chunk* b = MakeChunk({3, 0, 0});
        a->SetVoxelSimple(1, 2, 3, 4);
        b->SetVoxelSimple(4, 3, 2, 5);
        // Copied now, since the chunks are gone by the time the stored data is compared.
        dataA = a->VoxelData;
        dataB = b->VoxelData;
        a->FlagToRemove();
        b->FlagToRemove();
        return {&a->Object(), &b->Object()};
    }
    static int Alive(const std::vector<ObjectRef>& refs) {
        int n = 0;
        for (const ObjectRef& r : refs) n += r ? 1 : 0;
        return n;
    }
    static std::vector<std::uint16_t> Stored(const std::string& key) {
        // Starts with a value that the chunks do not hold, so that a decoding that writes nothing
        // or stops early cannot pass for the right data.
        std::vector<std::uint16_t> v(S * S * S, 0xFFFF);
        DecompressData(ChunkDataFiles::TempChunkData.at(key), v, key);
        return v;
    }

    std::vector<std::uint16_t> dataA, dataB;
};

TEST_F(ChunkRemoval, WithOneSavePerFrameTwoChunksGoInTwoFrames) {
    Start([](Engine& e) {
        e.lSaveVoxelData = true;
        e.lMaxChunkSaves = 1;
    });
    auto refs = FlagTwo();
    Step();
    // Which of the two goes first is left open. Living chunks, stored entries and registered
    // chunks must change together, one per frame.
    EXPECT_EQ(Alive(refs), 1);
    EXPECT_EQ(ChunkDataFiles::TempChunkData.size(), 1u);
    EXPECT_EQ(ChunkManager::Chunks.size(), 1u);
    Step();
    EXPECT_EQ(Alive(refs), 0);
    EXPECT_TRUE(ChunkManager::Chunks.empty());
    ASSERT_EQ(ChunkDataFiles::TempChunkData.size(), 2u);
    EXPECT_EQ(Stored("0,0,0"), dataA);
    EXPECT_EQ(Stored("3,0,0"), dataB);
}

// The limit belongs to the frame and not to a chunk: with two saves allowed, three flagged chunks
// go as 2 + 1.
TEST_F(ChunkRemoval, SavesPerFrameAreCountedOverAllChunks) {
    Start([](Engine& e) {
        e.lSaveVoxelData = true;
        e.lMaxChunkSaves = 2;
    });
    auto refs = FlagTwo();
    Chunk* third = MakeChunk({6, 0, 0});
    third->FlagToRemove();
    refs.emplace_back(&third->Object());
    Step();
    EXPECT_EQ(Alive(refs), 1);
    Step();
    EXPECT_EQ(Alive(refs), 0);
    EXPECT_EQ(ChunkDataFiles::TempChunkData.size(), 3u);
}

// Here zero means no saves at all, and the chunks stay alive rather than lose their data. For data
// requests zero means the opposite, no limit.
TEST_F(ChunkRemoval, WithNoSavesPerFrameFlaggedChunksStay) {
    Start([](Engine& e) {
        e.lSaveVoxelData = true;
        e.lMaxChunkSaves = 0;
    });
    auto refs = FlagTwo();
    Step(5);
    EXPECT_EQ(Alive(refs), 2);
    EXPECT_EQ(ChunkManager::Chunks.size(), 2u);
    EXPECT_TRUE(ChunkDataFiles::TempChunkData.empty());
}

TEST_F(ChunkRemoval, WithSavingOffFlaggedChunksGoAtOnceUnsaved) {
    // The same limit of zero holds nothing back here, since with saving off a chunk has no save to
    // wait for.
    Start([](Engine& e) { e.lMaxChunkSaves = 0; });
    auto refs = FlagTwo();
    Step();
    EXPECT_EQ(Alive(refs), 0);
    EXPECT_TRUE(ChunkManager::Chunks.empty());
    EXPECT_TRUE(ChunkDataFiles::TempChunkData.empty());
}

TEST_F(ChunkRemoval, WaitsWhileAWorldSaveRuns) {
    Start([](Engine& e) {
        e.lSaveVoxelData = true;
        // Enough for both chunks in one frame, so it is the running save and not the limit that
        // keeps them.
        e.lMaxChunkSaves = 5;
    });
    auto refs = FlagTwo();
    ChunkDataFiles::SavingChunks = true;
    Step(3);
    EXPECT_EQ(Alive(refs), 2);
    EXPECT_TRUE(ChunkDataFiles::TempChunkData.empty());
    ChunkDataFiles::SavingChunks = false;
    Step();
    EXPECT_EQ(Alive(refs), 0);
    EXPECT_EQ(Stored("0,0,0"), dataA);
    EXPECT_EQ(Stored("3,0,0"), dataB);
}

// ---- neighbours -----------------------------------------------------------------------------

TEST_F(ChunkLifeTest, GetNeighborsFillsOnlyEmptySlotsFromTheRegistry) {
    Start();
    Chunk* c = MakeChunk({0, 0, 0});
    Chunk* up = MakeChunk({0, 1, 0});
    Chunk* right = MakeChunk({1, 0, 0});
    Chunk* back = MakeChunk({0, 0, -1});
    // Not adjacent to c, so a slot that holds it cannot have been filled from the registry.
    Chunk* other = MakeChunk({7, 7, 7});
    Slot(c, Direction::right) = other;  // a filled slot is left as it is
    c->GetNeighbors();
    EXPECT_EQ(Slot(c, Direction::up), up);
    EXPECT_EQ(Slot(c, Direction::right), other);
    EXPECT_EQ(Slot(c, Direction::back), back);
    EXPECT_EQ(Slot(c, Direction::down), nullptr);
    EXPECT_EQ(Slot(c, Direction::left), nullptr);
    EXPECT_EQ(Slot(c, Direction::forward), nullptr);
    EXPECT_NE(Slot(c, Direction::right), right);
    EXPECT_EQ(Slot(up, Direction::down), nullptr) << "links are one way";
}

// The flags before announced set the scene, and announced is the outcome: true if the neighbour is
// linked, has a mesh and has no link back yet.
struct ConnectCase {
    const char* name;
    bool neighbourLinked;
    bool neighbourHasMesh;
    bool backSlotTaken;
    bool announced;
};

class ChunkConnect : public ChunkLifeTest, public testing::WithParamInterface<ConnectCase> {};

TEST_P(ChunkConnect, LinksBackAndRequeuesOnlyMeshedNeighboursWithAnEmptySlot) {
    const ConnectCase& k = GetParam();
    Start();
    Chunk* c = MakeChunk({0, 0, 0});
    // Forward is +z, so the slot of n that faces c is its back slot. The chunk at z = 5 touches
    // neither and serves as a link already in place.
    Chunk* n = MakeChunk({0, 0, 1});
    Chunk* other = MakeChunk({0, 0, 5});
    if (k.neighbourLinked) Slot(c, Direction::forward) = n;
    if (k.neighbourHasMesh) GiveMesh(n);
    if (k.backSlotTaken) Slot(n, Direction::back) = other;

    c->ConnectNeighbors();
    // A taken slot keeps its old chunk, and an empty one stays empty if nothing was announced.
    EXPECT_EQ(Slot(n, Direction::back), k.announced ? c : (k.backSlotTaken ? other : nullptr));
    EXPECT_EQ(Queued(n), k.announced);
    EXPECT_FALSE(Queued(c));
}

INSTANTIATE_TEST_SUITE_P(Cases, ChunkConnect,
                         testing::Values(ConnectCase{"MeshedWithEmptySlot", true, true, false, true},
                                         ConnectCase{"WithoutMesh", true, false, false, false},
                                         ConnectCase{"SlotTaken", true, true, true, false},
                                         ConnectCase{"NotLinked", false, true, false, false}),
                         [](const testing::TestParamInfo<ConnectCase>& i) { return std::string(i.param.name); });

TEST_F(ChunkLifeTest, ConnectNeighborsAnnouncesInEveryDirection) {
    Start();
    Chunk* c = MakeChunk({0, 0, 0});
    // Finds nothing yet, because the neighbours are made further down. The loop then fills the
    // slots by hand.
    c->GetNeighbors();
    std::vector<Chunk*> around;
    for (int d = 0; d < 6; ++d) {
        Chunk* n = MakeChunk(*Index(0, 0, 0).GetAdjacentIndex(static_cast<Direction>(d)));
        GiveMesh(n);
        c->NeighborChunks[d] = n;
        around.push_back(n);
    }
    c->ConnectNeighbors();
    for (int d = 0; d < 6; ++d) {
        // Directions come in opposite pairs 0/1, 2/3 and 4/5, so flipping the lowest bit gives the
        // way back: 4 ^ 1 = 5 and 5 ^ 1 = 4. Reordering the Direction values would break this.
        EXPECT_EQ(around[d]->NeighborChunks[d ^ 1], c) << d;
        EXPECT_TRUE(Queued(around[d])) << d;
    }
    EXPECT_EQ(ChunkManager::ChunkUpdateQueue.size(), 6u);
}

// ---- add to queue when ready ----------------------------------------------------------------

TEST_F(ChunkLifeTest, AChunkWhoseDataIsCompleteIsQueuedAtOnceAndOnlyOnce) {
    Start();
    Chunk* c = MakeChunk({0, 0, 0});
    c->AddToQueueWhenReady();
    EXPECT_TRUE(Queued(c)) << "empty slots count as ready";
    // A second request, through this routine or straight to the manager, must find the chunk
    // queued and add nothing. No frame is stepped in between, since that could work the queue off.
    c->AddToQueueWhenReady();
    ChunkManager::AddChunkToUpdateQueue(c);
    EXPECT_EQ(ChunkManager::ChunkUpdateQueue.size(), 1u);
}

TEST_F(ChunkLifeTest, QueuingWaitsForTheChunksAndItsLinkedNeighboursData) {
    Start();
    Chunk* c = MakeChunk({0, 0, 0});
    Chunk* left = MakeChunk({-1, 0, 0});
    Chunk* unlinked = MakeChunk({0, 1, 0});
    Slot(c, Direction::left) = left;
    // Readiness has two parts, the chunk's own data and that of its linked neighbours. They are
    // completed one after the other below, so that each is seen to hold the chunk back.
    c->VoxelsDone = false;
    left->VoxelsDone = false;
    unlinked->VoxelsDone = false;  // not linked: does not matter

    c->AddToQueueWhenReady();
    Step(2);
    EXPECT_FALSE(Queued(c));
    c->VoxelsDone = true;
    Step(2);
    EXPECT_FALSE(Queued(c)) << "the linked neighbour is not done yet";
    left->VoxelsDone = true;
    Step();
    EXPECT_TRUE(Queued(c)) << "queued at the end of the frame in which the data became complete";
}

TEST_F(ChunkLifeTest, AWaitingRoutineEndsWithoutQueuingWhenSpawningIsToStop) {
    Start();
    Chunk* c = MakeChunk({0, 0, 0});
    c->VoxelsDone = false;
    // Other routines may be running, so the test compares with this count and not with zero.
    const std::size_t before = rt.RoutineCount();
    c->AddToQueueWhenReady();
    EXPECT_EQ(rt.RoutineCount(), before + 1);
    Step();
    ChunkManager::StopSpawning = true;
    Step();
    EXPECT_EQ(rt.RoutineCount(), before) << "the routine has ended";
    ChunkManager::StopSpawning = false;
    // The chunk is ready and the stop is lifted, so a routine still alive would queue it within
    // these two frames.
    c->VoxelsDone = true;
    Step(2);
    EXPECT_FALSE(Queued(c));
}

TEST_F(ChunkLifeTest, AReadyChunkIsQueuedEvenWhileSpawningIsToStop) {
    Start();
    Chunk* c = MakeChunk({0, 0, 0});
    // This ends a routine that is waiting, but a complete chunk has nothing to wait for and is
    // queued inside the call.
    ChunkManager::StopSpawning = true;
    c->AddToQueueWhenReady();
    EXPECT_TRUE(Queued(c)) << "readiness is tested before the stop";
}

// ---- network client data requests -----------------------------------------------------------

class ChunkDataRequest : public ChunkLifeTest {
protected:
    // The network is made known to Engine before any chunk exists, because creation already
    // decides between asking a server and generating.
    void StartClient(int maxRequests) {
        SceneObject* netObject = rt.CreateObject("KaveltNetwork");
        net = netObject->AddComponent<FakeVoxelNetwork>();
        Engine::KaveltNetwork = netObject;
        Start([&](Engine& e) {
            e.lEnableMultiplayer = true;
            e.lMaxChunkDataRequests = maxRequests;
        });
    }
    FakeVoxelNetwork* net = nullptr;
};

TEST_F(ChunkDataRequest, AClientWaitsForTheConnectionAndThenAsksTheServer) {
    StartClient(0);
    Chunk* c = MakeChunk({2, 3, -4});
    EXPECT_FALSE(c->VoxelsDone) << "a client does not generate";
    EXPECT_EQ(c->GetVoxelSimple(0, 0, 0), 0);
    // A leftover count. Waiting for the connection must set it back to zero, or requests that will
    // get no answer would go on using up the limit.
    Chunk::CurrentChunkDataRequests = 5;
    Step(2);
    EXPECT_EQ(Chunk::CurrentChunkDataRequests, 0) << "no answers can come without a connection";
    EXPECT_TRUE(net->dataRequests.empty());

    net->connectedClient = true;
    Step();
    EXPECT_EQ(net->dataRequests, std::vector<Index>{Index(2, 3, -4)});
    EXPECT_EQ(Chunk::CurrentChunkDataRequests, 1);
    Step(3);
    EXPECT_EQ(net->dataRequests.size(), 1u) << "one request per chunk";
}

TEST_F(ChunkDataRequest, OutstandingRequestsAreLimited) {
    StartClient(2);
    net->connectedClient = true;
    for (int x = 0; x < 4; ++x) MakeChunk({x, 0, 0});
    // With a connection the first requests go out during creation, before any frame. The other two
    // chunks wait until the count falls below 2.
    EXPECT_EQ(net->dataRequests, (std::vector<Index>{Index(0, 0, 0), Index(1, 0, 0)}));
    Step(3);
    EXPECT_EQ(net->dataRequests.size(), 2u);
    EXPECT_EQ(Chunk::CurrentChunkDataRequests, 2);

    --Chunk::CurrentChunkDataRequests;  // an answer arrives
    Step();
    EXPECT_EQ(net->dataRequests.size(), 3u);
    EXPECT_EQ(Chunk::CurrentChunkDataRequests, 2);
    // Both slots are free again, but one chunk is still waiting, so a single request follows.
    Chunk::CurrentChunkDataRequests -= 2;
    Step();
    EXPECT_EQ(net->dataRequests.size(), 4u);
    EXPECT_EQ(net->dataRequests.back(), Index(3, 0, 0));
}

TEST_F(ChunkDataRequest, ARequestWaitingForASlotWaitsForTheConnectionAgainIfTheNetworkWentAway) {
    StartClient(1);
    net->connectedClient = true;
    MakeChunk({0, 0, 0});
    MakeChunk({1, 0, 0});  // waits for a free slot
    ASSERT_EQ(net->dataRequests.size(), 1u);
    Engine::KaveltNetwork = nullptr;  // the connection is gone
    // Frees the slot, so that the missing network alone holds the second request back.
    Chunk::CurrentChunkDataRequests = 0;
    Step(2);
    EXPECT_EQ(net->dataRequests.size(), 1u) << "nothing can be sent without a client";
    // The waiting request has outlived the gap and goes out in the next frame without a new call
    // for its chunk.
    Engine::KaveltNetwork = &net->Object();
    Step();
    EXPECT_EQ(net->dataRequests, (std::vector<Index>{Index(0, 0, 0), Index(1, 0, 0)}));
    EXPECT_EQ(Chunk::CurrentChunkDataRequests, 1);
}

TEST_F(ChunkDataRequest, ZeroMeansNoLimit) {
    StartClient(0);
    net->connectedClient = true;
    // The count still rises with each request, although at a limit of zero it holds none of them
    // back.
    for (int x = 0; x < 6; ++x) MakeChunk({x, 0, 0});
    EXPECT_EQ(net->dataRequests.size(), 6u);
    EXPECT_EQ(Chunk::CurrentChunkDataRequests, 6);
}

TEST_F(ChunkDataRequest, AServerFillsItsOwnChunks) {
    StartClient(0);
    // Multiplayer is on, but a server has nobody to ask, so its chunk is filled by the generator
    // as in a local world.
    net->server = true;
    Chunk* c = MakeChunk({0, 0, 0});
    Step();
    EXPECT_TRUE(net->dataRequests.empty());
    EXPECT_TRUE(c->VoxelsDone);
    EXPECT_EQ(c->GetVoxelSimple(0, 0, 0), 1);
}

}  // namespace
}  // namespace kv
