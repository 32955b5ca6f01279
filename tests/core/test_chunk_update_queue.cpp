// The update queue and its routine, single-chunk spawns, and chunks kept for other players that
// a spawn sequence adopts.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "tests/support/VoxelWorldFixture.h"

namespace kv {
namespace {

// Each test body calls StartWorld itself, so a test can still change settings first. Meshing is
// turned on in the constructor and therefore precedes that call.
class UpdateQueueTest : public voxeltest::VoxelWorldFixture {
protected:
    UpdateQueueTest() { EnableMeshing(); }

    // Returns a copy, so a later change to the static queue does not show in a value already
    // taken. Comparing whole deques checks the order as well as the contents.
    static std::deque<Chunk*> Queue() { return ChunkManager::ChunkUpdateQueue; }
    // Counts meshes, not processed chunks: a chunk that leaves the queue without a mesh does not
    // add to the result.
    static int MeshedOf(const std::vector<Chunk*>& chunks) {
        return static_cast<int>(std::count_if(chunks.begin(), chunks.end(), [](Chunk* c) { return HasMesh(c); }));
    }
    // Spawns chunks (0,0,0) to (n-1,0,0) in rising x, each through SpawnChunk, so they stand in
    // the queue in the order of the returned vector.
    std::vector<Chunk*> SpawnRow(int n) {
        std::vector<Chunk*> out;
        for (int x = 0; x < n; ++x) out.push_back(ChunkManager::SpawnChunk(x, 0, 0)->GetComponent<Chunk>());
        return out;
    }
};

TEST_F(UpdateQueueTest, AddingAppendsOnceAndTheQueueIsWorkedOffFirstInFirstOut) {
    StartWorld();
    Chunk* a = MakeChunk({0, 0, 0});
    Chunk* b = MakeChunk({5, 0, 0});
    Chunk* c = MakeChunk({0, 5, 0});
    ChunkManager::AddChunkToUpdateQueue(c);
    ChunkManager::AddChunkToUpdateQueue(a);
    ChunkManager::AddChunkToUpdateQueue(c);
    ChunkManager::AddChunkToUpdateQueue(b);
    ChunkManager::AddChunkToUpdateQueue(a);
    // The calls were c, a, c, b, a. The repeated c and a are dropped and keep their first place,
    // which leaves c, a, b.
    EXPECT_EQ(Queue(), (std::deque<Chunk*>{c, a, b}));

    voxeltest::CountingBudgetClock& clock = UseCountingClock(1);
    std::vector<Chunk*> order;
    // Looks for new meshes at each clock check. The loop goes through a, b, c, an order unlike the
    // queue's, so two chunks meshed between the same two checks would be recorded in the wrong
    // order. One unit per slice keeps them apart.
    clock.onCheck = [&] {
        for (Chunk* ch : {a, b, c})
            if (HasMesh(ch) && std::find(order.begin(), order.end(), ch) == order.end()) order.push_back(ch);
    };
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(order, (std::vector<Chunk*>{c, a, b}));
    for (Chunk* ch : {a, b, c}) EXPECT_FALSE(ch->Fresh);
}

TEST_F(UpdateQueueTest, EmptyAndDisableMeshChunksLeaveTheQueueWithoutAMesh) {
    StartWorld();
    // The bottom block is switched between the calls: with 0 the first chunk comes out Empty, with
    // 1 the others have something to mesh. The ASSERTs below confirm this before the queue is
    // worked off.
    generator->bottomBlock = 0;
    Chunk* empty = MakeChunk({0, 0, 0});
    generator->bottomBlock = 1;
    Chunk* noMesh = MakeChunk({2, 0, 0});
    noMesh->DisableMesh = true;
    Chunk* normal = MakeChunk({4, 0, 0});
    ASSERT_TRUE(empty->Empty);
    ASSERT_FALSE(normal->Empty);
    for (Chunk* ch : {empty, noMesh, normal}) ChunkManager::AddChunkToUpdateQueue(ch);

    ASSERT_TRUE(StepUntilIdle());
    EXPECT_FALSE(HasMesh(empty));
    EXPECT_FALSE(HasMesh(noMesh));
    EXPECT_TRUE(HasMesh(normal));
    // Fresh is cleared for the skipped chunks too, so it means "handled by the queue" and not "has
    // a mesh".
    for (Chunk* ch : {empty, noMesh, normal}) EXPECT_FALSE(ch->Fresh) << ch->ChunkIndex.ToString();
    EXPECT_TRUE(Queue().empty());
}

class QueueSlices : public UpdateQueueTest, public testing::WithParamInterface<int> {};

TEST_P(QueueSlices, TheQueueRoutineDoesOneSliceOfUnitsPerBudget) {
    const int k = GetParam();
    StartWorld();
    voxeltest::CountingBudgetClock& clock = UseCountingClock(k);
    std::vector<Chunk*> row = SpawnRow(7);
    EXPECT_EQ(Queue().size(), 7u) << "queued at once, without waiting for neighbours";
    EXPECT_EQ(MeshedOf(row), 0);
    // Started in the frame step, its first slice still counts from the previous restart; its
    // wait ends in the same frame's end-of-frame pass, after the restart.
    for (int frame = 1; MeshedOf(row) < 7; ++frame) {
        // Ends the test if the routine stalls, since the loop condition would then never become
        // false. The slowest case, k = 1, needs six frames.
        ASSERT_LE(frame, 10);
        Step();
        // The first frame does two slices and each later one does one, capped by the row of 7.
        // With k = 2 the counts are 4, 6, 7; with k = 3 they are 6, 7.
        EXPECT_EQ(MeshedOf(row), std::min(7, k * (frame + 1))) << "frame " << frame;
    }
    EXPECT_GT(clock.totalChecks, 0);
    // The flag is read one frame after the last mesh, when the routine has had a turn with an
    // empty queue.
    Step();
    EXPECT_FALSE(manager->ProcessChunkQueueLoopActive);
}

INSTANTIATE_TEST_SUITE_P(UnitsPerSlice, QueueSlices, testing::Values(1, 2, 3));

TEST_F(UpdateQueueTest, TargetFpsZeroWorksTheWholeQueueOffInOneFrame) {
    StartWorld([](Engine& e) { e.lTargetFPS = 0; });
    // A budget of one unit would allow two chunks in the first frame, as in the slice test. Ten
    // meshes after one Step show that a target of 0 ignores the budget.
    UseCountingClock(1);
    std::vector<Chunk*> row = SpawnRow(10);
    Step();
    EXPECT_EQ(MeshedOf(row), 10);
    EXPECT_FALSE(manager->ProcessChunkQueueLoopActive);
}

enum class Busy { spawning, stopPending };

class QueueRoutineWaits : public UpdateQueueTest, public testing::WithParamInterface<Busy> {
protected:
    // Returns a reference to the static itself, so the test body can set and clear either flag
    // with the same lines.
    static bool& Flag() {
        return GetParam() == Busy::spawning ? ChunkManager::SpawningChunks : ChunkManager::StopSpawning;
    }
};

TEST_P(QueueRoutineWaits, TheQueueRoutineRunsOnlyBetweenSequences) {
    StartWorld();
    UseCountingClock(1);
    std::vector<Chunk*> row = SpawnRow(6);
    Step();
    // One unit per slice gives two units in the first frame, so the routine is stopped halfway
    // with four chunks still queued.
    ASSERT_EQ(MeshedOf(row), 2);
    ASSERT_TRUE(manager->ProcessChunkQueueLoopActive);

    Flag() = true;  // a sequence runs, or a stop for one is pending
    Step();
    EXPECT_EQ(MeshedOf(row), 2) << "the waiting routine leaves at its next check";
    EXPECT_FALSE(manager->ProcessChunkQueueLoopActive);
    Step();
    EXPECT_EQ(MeshedOf(row), 2) << "and is not started again";
    // The chunks left over keep their places while the flag is set: 6 spawned less 2 meshed.
    EXPECT_EQ(Queue().size(), 4u);

    Flag() = false;
    Step();
    // The restarted routine again gets two units in its first frame, so 2 + 2 = 4.
    EXPECT_EQ(MeshedOf(row), 4);
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(MeshedOf(row), 6);
}

INSTANTIATE_TEST_SUITE_P(Flags, QueueRoutineWaits, testing::Values(Busy::spawning, Busy::stopPending));

TEST_F(UpdateQueueTest, SpawnChunkQueuesANewChunkAndReturnsAnExistingOneUnchanged) {
    StartWorld();
    SceneObject* obj = ChunkManager::SpawnChunk(Index(3, -1, 2));
    ASSERT_NE(obj, nullptr);
    Chunk* c = obj->GetComponent<Chunk>();
    EXPECT_EQ(ChunkAt(3, -1, 2), c);
    EXPECT_EQ(c->ChunkIndex, Index(3, -1, 2));
    EXPECT_TRUE(c->VoxelsDone);
    EXPECT_EQ(Queue(), std::deque<Chunk*>{c});
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_TRUE(HasMesh(c));
    EXPECT_FALSE(c->Fresh);

    // Asks for the same index through the overload with three ints. The same object comes back,
    // and Chunks still holds one entry.
    EXPECT_EQ(ChunkManager::SpawnChunk(3, -1, 2), obj);
    EXPECT_TRUE(Queue().empty()) << "an existing chunk is not queued again";
    EXPECT_EQ(ChunkManager::Chunks.size(), 1u);
}

TEST_F(UpdateQueueTest, AServerChunkHasATimeoutAndNoMesh) {
    StartWorld();
    SceneObject* obj = ChunkManager::SpawnChunkFromServer(1, 2, 3);
    ASSERT_NE(obj, nullptr);
    Chunk* c = obj->GetComponent<Chunk>();
    EXPECT_TRUE(c->EnableTimeout);
    EXPECT_TRUE(c->DisableMesh);
    // DisableMesh does not keep a server chunk out of the queue. It passes through like the
    // others, which clears Fresh.
    EXPECT_EQ(Queue(), std::deque<Chunk*>{c});
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_FALSE(HasMesh(c));
    EXPECT_FALSE(c->Fresh);
    EXPECT_EQ(ChunkManager::SpawnChunkFromServer(Index(1, 2, 3)), obj);
    EXPECT_TRUE(c->EnableTimeout && c->DisableMesh);
}

TEST_F(UpdateQueueTest, AServerSpawnLeavesAnExistingChunkAlone) {
    StartWorld();
    SceneObject* obj = ChunkManager::SpawnChunk(0, 0, 0);
    ASSERT_TRUE(StepUntilIdle());
    Chunk* c = obj->GetComponent<Chunk>();
    // The server flags are set on chunks that the call creates. One that exists already keeps its
    // mesh, gets no timeout and is not queued again.
    EXPECT_EQ(ChunkManager::SpawnChunkFromServer(0, 0, 0), obj);
    EXPECT_FALSE(c->EnableTimeout);
    EXPECT_FALSE(c->DisableMesh);
    EXPECT_TRUE(Queue().empty());
    EXPECT_TRUE(HasMesh(c));
}

TEST_F(UpdateQueueTest, ASequenceAdoptsAServerChunkAsAnOrdinaryFreshOne) {
    StartWorld([](Engine& e) {
        e.lChunkSpawnDistance = 1;
        e.lChunkTimeout = 0.05f;  // three frames
    });
    // Held as ObjectRef because the end of the test asks whether each object still exists; a plain
    // pointer could not tell after the object is gone.
    ObjectRef adopted(ChunkManager::SpawnChunkFromServer(0, 0, 0));
    ObjectRef keptForOthers(ChunkManager::SpawnChunkFromServer(2, 0, 0));  // within R + D, not wanted
    Step();
    Chunk* a = adopted->GetComponent<Chunk>();
    ASSERT_FALSE(a->Fresh) << "processed once by the queue";

    // One unit per slice stops the sequence early, so the adopted chunk can be seen while it is
    // still Fresh and has no mesh yet.
    voxeltest::CountingBudgetClock& clock = UseCountingClock(1);
    ChunkManager::SpawnChunks(0, 0, 0);
    EXPECT_FALSE(a->EnableTimeout);
    EXPECT_FALSE(a->DisableMesh);
    EXPECT_TRUE(a->Fresh);
    EXPECT_NE(a->NeighborChunks[0], nullptr) << "a fresh chunk gets the neighbour step";

    // A large budget now lets the sequence run to its end.
    clock.unitsPerSlice = 1000;
    ASSERT_TRUE(StepUntilIdle());
    // Five more frames outlast the three-frame timeout, so a chunk whose timeout were still on
    // would be gone by now.
    Step(5);
    ASSERT_TRUE(adopted) << "its timeout was cleared";
    EXPECT_TRUE(HasMesh(a));
    EXPECT_FALSE(a->Fresh);
    EXPECT_FALSE(keptForOthers) << "a server chunk that was only linked still times out";
}

}  // namespace
}  // namespace kv
