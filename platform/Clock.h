#pragma once
// Where the runtime's real time comes from: the steady clock for windowed play, a fixed step per
// frame for headless runs (so a run of N frames is N/60 s of play on any machine), a manual one
// for tests.
#include <chrono>
#include <thread>

namespace kv {

class Clock {
public:
    virtual ~Clock() = default;
    virtual double Now() = 0;  // seconds
    virtual void SleepUntil(double seconds) = 0;
    // The frame loop is about to read the time for a new frame.
    virtual void FrameBegins() {}
};

class RealClock final : public Clock {
public:
    double Now() override {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
    void SleepUntil(double seconds) override {
        double wait = seconds - Now();
        if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
};

// Each frame is exactly `step` seconds long and nobody waits for it.
class FixedStepClock final : public Clock {
public:
    explicit FixedStepClock(double step = 1.0 / 60) : step_(step) {}
    double Now() override { return static_cast<double>(frames_) * step_; }
    void SleepUntil(double) override {}
    void FrameBegins() override { ++frames_; }
    double Step() const { return step_; }

private:
    double step_;
    long long frames_ = 0;
};

class ManualClock final : public Clock {
public:
    double Now() override { return now_; }
    void SleepUntil(double seconds) override {
        if (seconds > now_) now_ = seconds;
    }
    void Advance(double seconds) { now_ += seconds; }

private:
    double now_ = 0;
};

}  // namespace kv
