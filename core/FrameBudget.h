#pragma once
// The clock behind the chunk work budget. It counts the chunk routines' own time in the current
// frame: it runs only while a budgeted routine works (Resume at the start of a slice, Pause when
// the slice waits), so rendering, the swap and other components' work never eat the budget,
// wherever in the frame the slices run. Runs that must replay exactly count the units of work
// instead, at what they cost a reference machine (ReferenceBudgetClock). Tests put in a clock
// that says when the budget is used up, so slices can be checked without timing anything.
#include <cstdint>

#include "platform/Stopwatch.h"
#include "platform/Time.h"

namespace kv {

// How this process paces its chunk work. Runs on a fixed step set `replayable` before their
// scene starts: the chunk manager then charges each unit of work what it costs the reference
// machine, and mesh results from the workers are applied at fixed points of the work
// (MeshHandOvers), so what a frame does is a function of the run alone, not of the machine, its
// load or the number of workers. Play in a window and real-time headless runs keep the wall clock.
struct ChunkPacing {
    static inline bool replayable = false;
};

// The units of chunk work a budget check follows.
enum class ChunkWork {
    create,  // a chunk made: its data loaded or generated
    link,    // a neighbour link to a chunk that was there
    mesh,    // a queued chunk's mesh and colliders rebuilt
    skip,    // a queued chunk that needed no mesh (empty, or kept without one)
};

class FrameBudgetClock {
public:
    virtual ~FrameBudgetClock() = default;
    // Called by the manager's frame step: a new frame's account begins.
    virtual void Restart() = 0;
    // Chunk work time counted in this frame so far.
    virtual double ElapsedSeconds() = 0;
    // A budgeted slice starts or goes on / waits or ends. Clocks that do not time anything ignore them.
    virtual void Resume() {}
    virtual void Pause() {}
    // A unit of chunk work was just done. Clocks that time the work ignore it.
    virtual void Count(ChunkWork) {}
};

template <class ClockT>
class WorkBudgetClock final : public FrameBudgetClock {
public:
    void Restart() override { NewFrameIfNeeded(); }
    double ElapsedSeconds() override {
        NewFrameIfNeeded();
        return watch_.ElapsedSeconds();
    }
    void Resume() override {
        NewFrameIfNeeded();
        watch_.Start();
    }
    void Pause() override { watch_.Stop(); }

private:
    // One account per frame: a slice that began before the manager's frame step of the same
    // frame (a spawn request from another component) is not given a second budget by it.
    void NewFrameIfNeeded() {
        if (frame_ == Time::frameCount) return;
        frame_ = Time::frameCount;
        const bool running = watch_.IsRunning();
        watch_.Reset();
        if (running) watch_.Start();
    }

    BasicStopwatch<ClockT> watch_;
    std::int64_t frame_ = -1;
};

using StopwatchBudgetClock = WorkBudgetClock<std::chrono::steady_clock>;

// Reads no clock: each unit of work costs what it took on the reference machine, one thread of a
// server core (AMD EPYC, release build, the game's settings, measured over walks through new
// land). A frame then does the work that machine would fit into the budget, on any machine and
// under any load; with workers the frame only takes less time. One account per frame, as above.
class ReferenceBudgetClock final : public FrameBudgetClock {
public:
    static constexpr std::int64_t CostNanoseconds(ChunkWork unit) {
        switch (unit) {
            case ChunkWork::create: return 20'000;
            case ChunkWork::link: return 500;
            case ChunkWork::mesh: return 40'000;
            case ChunkWork::skip: return 100;
        }
        return 0;
    }

    void Restart() override { NewFrameIfNeeded(); }
    double ElapsedSeconds() override {
        NewFrameIfNeeded();
        return static_cast<double>(spent_) * 1e-9;
    }
    void Count(ChunkWork unit) override {
        NewFrameIfNeeded();
        spent_ += CostNanoseconds(unit);
    }

private:
    void NewFrameIfNeeded() {
        if (frame_ == Time::frameCount) return;
        frame_ = Time::frameCount;
        spent_ = 0;
    }

    std::int64_t spent_ = 0;  // nanoseconds
    std::int64_t frame_ = -1;
};

}  // namespace kv
