// The chunk work budget counts the chunk routines' own time: the clock runs only inside their
// slices, one account per frame, and cells that need nothing cost no unit. Runs that replay
// exactly charge each unit its cost on the reference machine instead, told by its kind.
#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "core/FrameBudget.h"
#include "tests/support/VoxelWorldFixture.h"

namespace kv {
namespace {

// A steady clock moved by hand.
struct HandClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<HandClock>;
    static constexpr bool is_steady = true;
    static inline time_point at{};
    static time_point now() { return at; }
    static void Advance(double ms) {
        at += std::chrono::duration_cast<duration>(std::chrono::duration<double, std::milli>(ms));
    }
};

double Ms(FrameBudgetClock& c) { return c.ElapsedSeconds() * 1000.0; }

TEST(WorkBudgetClock, CountsOnlyTheTimeBetweenResumeAndPause) {
    Time::Reset();
    WorkBudgetClock<HandClock> clock;
    clock.Restart();
    clock.Resume();
    HandClock::Advance(3);
    clock.Pause();
    HandClock::Advance(40);  // rendering, the swap, other components
    EXPECT_NEAR(Ms(clock), 3, 1e-6);
    clock.Resume();
    HandClock::Advance(2);
    EXPECT_NEAR(Ms(clock), 5, 1e-6) << "a running slice counts up to now";
    clock.Pause();
    clock.Pause();
    EXPECT_NEAR(Ms(clock), 5, 1e-6);
}

TEST(WorkBudgetClock, EachFrameHasItsOwnAccountAndTheFrameStepGivesNoSecond) {
    Time::Reset();
    WorkBudgetClock<HandClock> clock;
    clock.Resume();
    HandClock::Advance(10);
    clock.Pause();
    ++Time::frameCount;
    EXPECT_NEAR(Ms(clock), 0, 1e-6) << "a new frame starts from nothing";
    clock.Resume();  // a slice that starts before the manager's frame step in this frame
    HandClock::Advance(4);
    clock.Restart();
    EXPECT_NEAR(Ms(clock), 4, 1e-6) << "the frame step does not clear this frame's account";
    ++Time::frameCount;  // still running when the next frame's account begins
    EXPECT_NEAR(Ms(clock), 0, 1e-6);
    HandClock::Advance(1);
    EXPECT_NEAR(Ms(clock), 1, 1e-6);
    Time::Reset();
}

TEST(ReferenceBudgetClock, ChargesEachUnitItsReferenceCostInItsFrameAccount) {
    Time::Reset();
    ReferenceBudgetClock clock;
    clock.Restart();
    EXPECT_EQ(clock.ElapsedSeconds(), 0.0);
    clock.Resume();
    for (ChunkWork unit : {ChunkWork::create, ChunkWork::create, ChunkWork::link, ChunkWork::mesh, ChunkWork::skip})
        clock.Count(unit);
    clock.Pause();
    clock.Resume();  // slices that start and wait take no time of their own
    const double charged = (2 * 20'000 + 500 + 40'000 + 100) * 1e-9;
    EXPECT_NEAR(clock.ElapsedSeconds(), charged, 1e-15);
    // The units are ordered by cost as measured: making and meshing dwarf linking and skipping.
    EXPECT_GT(ReferenceBudgetClock::CostNanoseconds(ChunkWork::mesh), ReferenceBudgetClock::CostNanoseconds(ChunkWork::create));
    EXPECT_GT(ReferenceBudgetClock::CostNanoseconds(ChunkWork::create), 10 * ReferenceBudgetClock::CostNanoseconds(ChunkWork::link));
    clock.Restart();
    EXPECT_NEAR(clock.ElapsedSeconds(), charged, 1e-15) << "the frame step of the same frame gives no second budget";
    ++Time::frameCount;
    EXPECT_EQ(clock.ElapsedSeconds(), 0.0) << "a new frame starts from nothing";
    clock.Count(ChunkWork::mesh);
    ++Time::frameCount;
    clock.Count(ChunkWork::link);
    EXPECT_NEAR(clock.ElapsedSeconds(), 500e-9, 1e-15) << "a unit counts in the frame it is done in";
    Time::Reset();
}

// Says used up at every check; records whether it was running when asked and when the frame
// rendered.
class RecordingClock final : public FrameBudgetClock {
public:
    bool running = false;
    int checks = 0, checksWhilePaused = 0;
    void Restart() override {}
    double ElapsedSeconds() override {
        ++checks;
        if (!running) ++checksWhilePaused;
        return 1e9;
    }
    void Resume() override { running = true; }
    void Pause() override { running = false; }
};

class RenderProbe final : public FrameService {
public:
    explicit RenderProbe(const RecordingClock& clock) : clock_(clock) {}
    void Render() override {
        ++renders;
        if (clock_.running) ++rendersWhileRunning;
    }
    int renders = 0, rendersWhileRunning = 0;

private:
    const RecordingClock& clock_;
};

class BudgetClockInTheWorld : public voxeltest::VoxelWorldFixture {
protected:
    BudgetClockInTheWorld() { EnableMeshing(); }
};

TEST_F(BudgetClockInTheWorld, TheClockRunsOnlyWhileTheChunkRoutinesWork) {
    StartWorld([](Engine& e) { e.lChunkSpawnDistance = 2; });
    auto clock = std::make_shared<RecordingClock>();
    manager->frameStopwatch = clock;
    RenderProbe probe(*clock);
    rt.AddService(&probe);
    ChunkManager::SpawnChunks(0, 0, 0);
    EXPECT_FALSE(clock->running) << "the first slice ended at its wait";
    ASSERT_TRUE(StepUntilIdle());
    rt.RemoveService(&probe);
    EXPECT_GT(clock->checks, 50);
    EXPECT_EQ(clock->checksWhilePaused, 0);
    EXPECT_GT(probe.renders, 50);
    EXPECT_EQ(probe.rendersWhileRunning, 0) << "rendering is never counted as chunk work";
    EXPECT_FALSE(clock->running);
}

TEST_F(BudgetClockInTheWorld, ASequenceOverLoadedChunksCostsNoUnitAndEndsInOneFrame) {
    StartWorld([](Engine& e) { e.lChunkSpawnDistance = 3; });
    ChunkManager::SpawnChunks(0, 0, 0);
    ASSERT_TRUE(StepUntilIdle());
    const auto meshed = MeshedChunks();
    ASSERT_FALSE(meshed.empty());

    // Every unit would end its slice; a cell that needs nothing is no unit.
    voxeltest::CountingBudgetClock& clock = UseCountingClock(1);
    ChunkManager::SpawnChunks(0, 0, 0);
    EXPECT_EQ(clock.totalChecks, 0);
    EXPECT_FALSE(manager->Done) << "the one wait before the end";
    Step();
    EXPECT_TRUE(manager->Done);
    EXPECT_EQ(MeshedChunks(), meshed);
}

// Never says the budget is used up; checks at every unit counted that its kind is what the
// manager just did: a chunk made, a link to one that was there, a rebuild of a chunk that shows
// a mesh, or a queued chunk that needs none.
class UnitCheckingClock final : public FrameBudgetClock {
public:
    std::map<ChunkWork, int> counts;
    int wrong = 0;
    std::size_t chunksSeen = 0;
    void Restart() override {}
    double ElapsedSeconds() override { return 0; }
    void Count(ChunkWork unit) override {
        ++counts[unit];
        const std::size_t chunks = ChunkManager::Chunks.size();
        const bool made = chunks == chunksSeen + 1, unchanged = chunks == chunksSeen;
        chunksSeen = chunks;
        const Chunk* front = ChunkManager::ChunkUpdateQueue.empty() ? nullptr : ChunkManager::ChunkUpdateQueue.front();
        bool right = false;
        switch (unit) {
            case ChunkWork::create: right = made; break;
            case ChunkWork::link: right = unchanged; break;
            case ChunkWork::mesh: right = unchanged && front && !front->Empty && HasMesh(front); break;
            case ChunkWork::skip: right = unchanged && front && (front->Empty || front->DisableMesh); break;
        }
        wrong += right ? 0 : 1;
    }
    static bool HasMesh(const Chunk* c) {
        const MeshHolder* h = c->Object().GetComponent<MeshHolder>();
        return h && h->HasMesh();
    }
};

// ground 0: every chunk is empty and needs no mesh.
class UnitKinds : public BudgetClockInTheWorld, public testing::WithParamInterface<std::uint16_t> {};

TEST_P(UnitKinds, EveryUnitOfWorkIsCountedAsWhatItIs) {
    const bool meshes = GetParam() != 0;
    generator->bottomBlock = GetParam();
    StartWorld([](Engine& e) {
        e.lChunkSpawnDistance = 2;
        e.lChunkDespawnDistance = 8;
    });
    auto clock = std::make_shared<UnitCheckingClock>();
    manager->frameStopwatch = clock;
    ChunkManager::SpawnChunks(0, 0, 0);
    ASSERT_TRUE(StepUntilIdle());
    const int first = clock->counts[ChunkWork::create];
    EXPECT_EQ(first, static_cast<int>(ChunkManager::Chunks.size()));
    // A sequence one chunk over makes only the chunks of the new edge.
    ChunkManager::SpawnChunks(1, 0, 0);
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(clock->counts[ChunkWork::create], static_cast<int>(ChunkManager::Chunks.size()));
    EXPECT_GT(clock->counts[ChunkWork::create], first);
    EXPECT_EQ(clock->wrong, 0);
    EXPECT_GT(clock->counts[ChunkWork::link], 0);
    EXPECT_EQ(clock->counts[ChunkWork::mesh] > 0, meshes);
    EXPECT_EQ(clock->counts[ChunkWork::skip] > 0, !meshes);
}

INSTANTIATE_TEST_SUITE_P(GroundOrNone, UnitKinds, testing::Values(std::uint16_t{1}, std::uint16_t{0}));

// A run set to replay exactly paces its chunk work by the reference machine's costs: the manager
// takes that clock when it starts, and every frame of the streaming then does units until their
// cost reaches the budget, and stops there.
TEST_F(BudgetClockInTheWorld, AReplayableRunPacesTheWorkByTheReferenceCosts) {
    ChunkPacing::replayable = true;
    StartWorld([](Engine& e) {
        e.lChunkSpawnDistance = 3;
        e.lTargetFPS = 10000;  // 100 us: five chunks made, or two meshes and some links
    });
    FrameBudgetClock* clock = manager->frameStopwatch.get();
    ASSERT_NE(dynamic_cast<ReferenceBudgetClock*>(clock), nullptr);
    const double budget = manager->targetFrameDuration;
    // The most that can follow the last check below the budget: a cell's own chunk and its first
    // neighbour made (two creations), or one mesh.
    const double step = 2 * ReferenceBudgetClock::CostNanoseconds(ChunkWork::create) * 1e-9;
    ChunkManager::SpawnChunks(0, 0, 0);
    int frames = 0, underfull = 0;
    while (!(manager->Done && ChunkManager::ChunkUpdateQueue.empty() && !manager->ProcessChunkQueueLoopActive)) {
        ASSERT_LT(++frames, 10000);
        Step();
        const double spent = clock->ElapsedSeconds();  // the account of the frame just run
        EXPECT_LT(spent, budget + step) << "frame " << frames;
        underfull += spent < budget;
    }
    EXPECT_GT(ChunkManager::Chunks.size(), 100u);
    EXPECT_GT(frames, 50) << "the work was cut into slices";
    EXPECT_LE(underfull, 3) << "only where the sequence and the queue end is a frame left with budget";
}

}  // namespace
}  // namespace kv
