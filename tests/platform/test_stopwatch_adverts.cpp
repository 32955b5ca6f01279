/*
 * Checks that a stopwatch adds up just the time between start and stop, and that advert requests
 * are counted and logged. Most stopwatch tests run the template on a clock whose static time they
 * push forward by hand, so expected values do not depend on machine speed; the test on the real
 * clock can check order alone. The hand clock is not set back between tests, so they rely on
 * differences between readings.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/Adverts.h"
#include "platform/Log.h"
#include "platform/Stopwatch.h"

namespace kv {
namespace {

// A clock that moves only when the test says so.
struct HandClock {
    using duration = std::chrono::microseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<HandClock>;
    static constexpr bool is_steady = true;
    static inline time_point current{};
    static time_point now() { return current; }
    static void Advance(double seconds) {
        current += std::chrono::duration_cast<duration>(std::chrono::duration<double>(seconds));
    }
};

TEST(Stopwatch, ANewStopwatchIsStoppedAtZero) {
    BasicStopwatch<HandClock> sw;
    HandClock::Advance(5);
    EXPECT_FALSE(sw.IsRunning());
    EXPECT_EQ(sw.ElapsedSeconds(), 0.0);
}

TEST(Stopwatch, CountsOnlyWhileRunningAndRestartZeroes) {
    BasicStopwatch<HandClock> sw;
    sw.Start();
    HandClock::Advance(0.25);
    EXPECT_DOUBLE_EQ(sw.ElapsedSeconds(), 0.25);
    sw.Stop();
    HandClock::Advance(10);
    EXPECT_DOUBLE_EQ(sw.ElapsedSeconds(), 0.25);
    sw.Start();
    sw.Start();  // a second start changes nothing
    HandClock::Advance(0.5);
    EXPECT_DOUBLE_EQ(sw.ElapsedSeconds(), 0.75);

    sw.Restart();
    EXPECT_TRUE(sw.IsRunning());
    EXPECT_EQ(sw.ElapsedSeconds(), 0.0);
    HandClock::Advance(1.0 / 60);
    // A sixtieth of a second is 16666.67 microseconds and the cast in Advance drops the fraction,
    // so the reading is 0.016666 and the check allows a microsecond of error.
    EXPECT_NEAR(sw.ElapsedSeconds(), 1.0 / 60, 1e-6);

    sw.Reset();
    EXPECT_FALSE(sw.IsRunning());
    EXPECT_EQ(sw.ElapsedSeconds(), 0.0);
}

TEST(Stopwatch, SteadyClockVersionNeverGoesBack) {
    Stopwatch sw;
    sw.Restart();
    const double a = sw.ElapsedSeconds();
    const double b = sw.ElapsedSeconds();
    EXPECT_GE(a, 0.0);
    EXPECT_GE(b, a);
}

TEST(Adverts, ARequestIsLoggedAndCounted) {
    LogCapture log;
    // The count is static and may already include requests from other tests in the process, so the
    // check is relative.
    const int before = Adverts::RequestCount();
    Adverts::RequestVideoAdvert();
    Adverts::RequestVideoAdvert();
    EXPECT_EQ(Adverts::RequestCount(), before + 2);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Advert: video advert requested"));
    EXPECT_EQ(log.Count(LogLevel::Info), 2u);
}

}  // namespace
}  // namespace kv
