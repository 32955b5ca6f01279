// Rebuilds whose mesh data is made on a worker: the newest rebuild of a chunk is the one it
// shows, and a chunk that is gone before its result is applied simply drops it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/FrameBudget.h"
#include "core/MeshHandOvers.h"
#include "platform/WorkerPool.h"
#include "tests/support/VoxelWorldFixture.h"

namespace kv {
namespace {

class MeshHandOverTest : public voxeltest::VoxelWorldFixture {
protected:
    MeshHandOverTest() {
        WorkerPool::SetSharedWorkers(2);
        EnableMeshing();
    }
    ~MeshHandOverTest() override {
        MeshHandOvers::Drop();
        WorkerPool::SetSharedWorkers(WorkerPool::HardwareWorkers());
    }

    static std::vector<glm::vec3> Vertices(const Chunk* c) {
        return c->Object().GetComponent<MeshHolder>()->sharedMesh->GetVertices();
    }
};

// In a run that replays exactly, a result comes in where it is due, never because its worker
// happened to be done: when the queue of results is full (at the same length for any number of
// workers) and at a flush.
TEST(MeshHandOverReplayable, ResultsComeInWhereTheyAreDueWhateverTheWorkersDid) {
    struct Restore {
        ~Restore() {
            MeshHandOvers::Drop();
            ChunkPacing::replayable = false;
            WorkerPool::SetSharedWorkers(WorkerPool::HardwareWorkers());
        }
    } restore;
    for (int workers : {0, 2, 14}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        WorkerPool::SetSharedWorkers(workers);
        ChunkPacing::replayable = true;
        EXPECT_EQ(MeshHandOvers::Limit(), MeshHandOvers::kReplayableLimit);
        std::atomic<int> worked{0};
        std::vector<int> applied;
        auto add = [&](int i) { MeshHandOvers::Add([&worked] { ++worked; }, [&applied, i] { applied.push_back(i); }); };
        for (int i = 0; i < 5; ++i) add(i);
        // Let the workers finish what they can; without workers nothing runs until it is due.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (workers > 0 && worked < 5 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        MeshHandOvers::ApplyReady();
        EXPECT_TRUE(applied.empty()) << "a finished result waits for its turn";
        for (int i = 5; i < static_cast<int>(MeshHandOvers::kReplayableLimit); ++i) add(i);
        EXPECT_TRUE(applied.empty());
        add(static_cast<int>(MeshHandOvers::kReplayableLimit));  // one over: the oldest comes in
        EXPECT_EQ(applied, std::vector<int>{0});
        MeshHandOvers::Flush();
        ASSERT_EQ(applied.size(), MeshHandOvers::kReplayableLimit + 1);
        for (std::size_t i = 0; i < applied.size(); ++i) EXPECT_EQ(applied[i], static_cast<int>(i));
        ChunkPacing::replayable = false;
    }
    // Otherwise a finished result is applied at the next chance.
    WorkerPool::SetSharedWorkers(2);
    std::atomic<bool> worked{false};
    int applied = 0;
    MeshHandOvers::Add([&worked] { worked = true; }, [&applied] { ++applied; });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!worked && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    while (applied == 0 && std::chrono::steady_clock::now() < until) MeshHandOvers::ApplyReady();
    EXPECT_EQ(applied, 1);
}

TEST_F(MeshHandOverTest, AnEditRebuiltAtOnceWinsOverAnOlderResultStillOut) {
    StartWorld();
    Chunk* chunk = MakeChunk({0, 0, 0});
    chunk->RebuildMesh(/*deferHandOver=*/true);
    ASSERT_EQ(MeshHandOvers::Pending(), 1u);
    EXPECT_TRUE(HasMesh(chunk));  // it shows a mesh from the rebuild on, as one at once does

    chunk->SetVoxel(1, 1, 1, 1, true);  // an edit, rebuilt at once as at the end of a frame
    chunk->RebuildMesh();
    const std::vector<glm::vec3> edited = Vertices(chunk);
    MeshHandOvers::Flush();  // the older result comes in after the edit's
    EXPECT_EQ(Vertices(chunk), edited);

    // The edited mesh is what a rebuild of the current voxels gives, and differs from the old one.
    chunk->RebuildMesh();
    EXPECT_EQ(Vertices(chunk), edited);
    chunk->SetVoxel(1, 1, 1, 0, true);
    chunk->RebuildMesh();
    EXPECT_NE(Vertices(chunk), edited);
}

TEST_F(MeshHandOverTest, ResultsAreAppliedInRebuildOrderAndTheLastRebuildShows) {
    StartWorld();
    Chunk* chunk = MakeChunk({0, 0, 0});
    chunk->RebuildMesh(true);
    chunk->SetVoxel(2, 1, 2, 1, false);
    chunk->RebuildMesh(true);
    EXPECT_EQ(MeshHandOvers::Pending(), 2u);
    MeshHandOvers::Flush();
    const std::vector<glm::vec3> deferred = Vertices(chunk);
    chunk->RebuildMesh();
    EXPECT_EQ(Vertices(chunk), deferred);
}

TEST_F(MeshHandOverTest, AChunkRemovedWhileItsResultIsOutDropsTheResult) {
    StartWorld();
    Chunk* gone = MakeChunk({0, 0, 0});
    Chunk* kept = MakeChunk({3, 0, 0});
    gone->RebuildMesh(true);
    kept->RebuildMesh(true);
    Destroy(&gone->Object());
    Step();  // the chunk leaves; its result is still out
    ASSERT_EQ(ChunkAt(0, 0, 0), nullptr);
    ASSERT_EQ(MeshHandOvers::Pending(), 2u);
    MeshHandOvers::Flush();
    EXPECT_EQ(MeshHandOvers::Pending(), 0u);
    EXPECT_GT(Vertices(kept).size(), 0u);
}

TEST_F(MeshHandOverTest, TheQueueRoutineLeavesNoResultOutWhenItWaitsForAFrame) {
    StartWorld();
    std::vector<Chunk*> chunks;
    for (int x = 0; x < 6; ++x) chunks.push_back(ChunkManager::SpawnChunk(x * 2, 0, 0)->GetComponent<Chunk>());
    UseCountingClock(2);
    bool outAtAWait = false;
    for (int i = 0; i < 10; ++i) {
        Step();
        outAtAWait |= MeshHandOvers::Pending() != 0;
    }
    EXPECT_FALSE(outAtAWait);
    for (Chunk* c : chunks) EXPECT_GT(Vertices(c).size(), 0u);
}

}  // namespace
}  // namespace kv
