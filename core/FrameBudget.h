#pragma once
// The clock behind the chunk work budget. It counts the chunk routines' own time in the current
// frame: it runs only while a budgeted routine works (Resume at the start of a slice, Pause when
// the slice waits), so rendering, the swap and other components' work never eat the budget,
// wherever in the frame the slices run. Tests put in a clock that says when the budget is used
// up, so slices can be checked without timing anything.
#include <cstdint>

#include "platform/Stopwatch.h"
#include "platform/Time.h"

namespace kv {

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

}  // namespace kv
