#pragma once
// The stopwatch behind the chunk work budget. The real one measures time; tests put in one that
// says when the budget is used up, so slices can be checked without timing anything.
#include "platform/Stopwatch.h"

namespace kv {

class FrameBudgetClock {
public:
    virtual ~FrameBudgetClock() = default;
    virtual void Restart() = 0;
    virtual double ElapsedSeconds() = 0;
};

class StopwatchBudgetClock final : public FrameBudgetClock {
public:
    void Restart() override { watch_.Restart(); }
    double ElapsedSeconds() override { return watch_.ElapsedSeconds(); }

private:
    Stopwatch watch_;
};

}  // namespace kv
