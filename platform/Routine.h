#pragma once
// Resumable routines: C++20 coroutines that a component starts and the runtime resumes.
//
//   Routine SaveAll() { for (...) { work(); co_await EndOfFrame{}; } }
//   StartRoutine(SaveAll());
//
// Starting runs the body at once up to its first wait. The routine belongs to the component that
// started it and ends when that component's object is destroyed.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace kv {

struct NextFrame {};
struct EndOfFrame {};
struct EndOfFrameIf {  // waits for the end of the frame only when wait is true
    bool wait;
};
struct Seconds {  // game time: scaled by Time::timeScale
    double seconds;
};
struct RealSeconds {  // real time
    double seconds;
};

enum class WaitKind { None, NextFrame, EndOfFrame, GameTime, RealTime };

class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double until = 0;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        std::suspend_always await_transform(NextFrame) {
            wait = WaitKind::NextFrame;
            return {};
        }
        std::suspend_always await_transform(EndOfFrame) {
            wait = WaitKind::EndOfFrame;
            return {};
        }
        struct MaybeSuspend {
            bool suspend;
            bool await_ready() const noexcept { return !suspend; }
            void await_suspend(std::coroutine_handle<>) const noexcept {}
            void await_resume() const noexcept {}
        };
        MaybeSuspend await_transform(EndOfFrameIf w) {
            if (w.wait) wait = WaitKind::EndOfFrame;
            return {w.wait};
        }
        std::suspend_always await_transform(Seconds s);
        std::suspend_always await_transform(RealSeconds s);
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    Handle Release() { return std::exchange(handle_, {}); }

private:
    Handle handle_;
};

// Identifies a started routine, for StopRoutine. 0 is "none".
using RoutineId = std::uint64_t;

}  // namespace kv
