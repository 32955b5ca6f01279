// The chunk work budget counts the chunk routines' own time: the clock runs only inside their
// slices, one account per frame, and cells that need nothing cost no unit.
#include <gtest/gtest.h>

#include <chrono>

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

}  // namespace
}  // namespace kv
