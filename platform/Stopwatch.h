#pragma once
// Measures elapsed real time. A new stopwatch is not running and shows zero; time accumulates
// while it runs, across stops and starts. The clock is a parameter so tests can drive it by hand.
#include <chrono>

namespace kv {

template <class ClockT>
class BasicStopwatch {
    using Duration = typename ClockT::duration;

public:
    void Start() {
        if (running_) return;
        started_ = ClockT::now();
        running_ = true;
    }

    void Stop() {
        if (!running_) return;
        accumulated_ += ClockT::now() - started_;
        running_ = false;
    }

    void Reset() {
        accumulated_ = Duration::zero();
        running_ = false;
    }

    // Stop, zero and start in one step.
    void Restart() {
        accumulated_ = Duration::zero();
        started_ = ClockT::now();
        running_ = true;
    }

    bool IsRunning() const { return running_; }

    double ElapsedSeconds() const {
        auto total = accumulated_;
        if (running_) total += ClockT::now() - started_;
        return std::chrono::duration<double>(total).count();
    }

private:
    typename ClockT::time_point started_{};
    Duration accumulated_ = Duration::zero();
    bool running_ = false;
};

using Stopwatch = BasicStopwatch<std::chrono::steady_clock>;

}  // namespace kv
