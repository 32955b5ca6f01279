#pragma once
// Where the runtime's real time comes from: the steady clock for the game, a manual one for tests.
#include <chrono>
#include <thread>

namespace kv {

class Clock {
public:
    virtual ~Clock() = default;
    virtual double Now() = 0;  // seconds
    virtual void SleepUntil(double seconds) = 0;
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
