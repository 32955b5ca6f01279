/*
 * Turns a timed wait into an absolute deadline in game or real time, which Runtime::ResumeRoutines
 * checks on later passes.
 */
#include "platform/Routine.h"

#include "platform/Time.h"

namespace kv {

std::suspend_always Routine::promise_type::await_transform(Seconds s) {
    wait = WaitKind::GameTime;
    until = Time::gameTime + s.seconds;
    return {};
}

std::suspend_always Routine::promise_type::await_transform(RealSeconds s) {
    wait = WaitKind::RealTime;
    until = Time::realTime + s.seconds;
    return {};
}

}  // namespace kv
