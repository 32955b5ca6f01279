/*
 * Checks the random number generator and the Perlin noise function, mostly by drawing many samples
 * and testing bounds, spread and averages. Random keeps static state that Seed resets, so tests
 * seed it before judging sequences or coverage, and the order of draws matters. PerlinNoise
 * depends on its two arguments alone, needs no seed and must stay within 0 to 1 even for infinite
 * or NaN input.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <vector>

#include "platform/PerlinNoise.h"
#include "platform/Random.h"

namespace kv {
namespace {

TEST(Random, IntRangeLeavesMaxOutAndReachesEveryOtherValue) {
    Random::Seed(1);
    struct Case {
        int min, max;
    };
    for (const Case c : {Case{0, 2}, Case{1, 3}, Case{-5, 0}, Case{-3, 4}, Case{0, 50}}) {
        std::set<int> seen;
        // With 50 possible values, the chance that a given one is missed in 2000 draws is
        // 0.98^2000, about 3e-18, so a short set points to a range error and not to bad luck.
        for (int i = 0; i < 2000; ++i) {
            const int v = Random::Range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max);
            seen.insert(v);
        }
        // Max is exclusive, so the count is max - min: {-3, 4} must give the seven values -3 to 3.
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.max - c.min)) << c.min << ".." << c.max;
    }
}

// Equal or reversed bounds leave nothing to choose from and give min, where a modulo by the span
// would divide by zero.
TEST(Random, IntRangeWithAnEmptySpanReturnsMin) {
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(5, 3), 5);
    EXPECT_EQ(Random::Range(INT_MAX, INT_MIN), INT_MAX);
    Random::Seed(2);
    for (int i = 0; i < 200; ++i) {
        // The span is 4294967295, which does not fit an int; computing max - min as int would
        // overflow.
        const int v = Random::Range(INT_MIN, INT_MAX);
        EXPECT_LT(v, INT_MAX);
        EXPECT_EQ(Random::Range(INT_MAX - 1, INT_MAX), INT_MAX - 1);
    }
}

TEST(Random, FloatRangeIncludesBothBounds) {
    Random::Seed(3);
    // With a span of one float step every draw lands on a bound, so both must turn up.
    const float lo = 1.0f;
    const float hi = std::nextafter(lo, 2.0f);
    std::set<float> seen;
    for (int i = 0; i < 200; ++i) {
        const float v = Random::Range(lo, hi);
        ASSERT_TRUE(v == lo || v == hi) << v;
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 2u);

    for (int i = 0; i < 1000; ++i) {
        const float v = Random::Range(-2.5f, 7.0f);
        ASSERT_GE(v, -2.5f);
        ASSERT_LE(v, 7.0f);
        // Unlike the int version, reversed float bounds are accepted and the result lies between
        // them.
        const float r = Random::Range(3.0f, -1.0f);
        ASSERT_GE(r, -1.0f);
        ASSERT_LE(r, 3.0f);
        // The span of 6.8e38 is above the largest float, about 3.4e38. Computing hi - lo in float
        // would give infinity and spoil the result.
        ASSERT_TRUE(std::isfinite(Random::Range(-3.4e38f, 3.4e38f)));
    }
    EXPECT_EQ(Random::Range(4.0f, 4.0f), 4.0f);
}

TEST(Random, ValueSpansTheClosedUnitInterval) {
    EXPECT_EQ(Random::UnitFromBits(0u), 0.0f);
    EXPECT_EQ(Random::UnitFromBits(0xFFFFFFFFu), 1.0f);
    // 0x100 is 256 above the lowest input and 0xFFFFFEFF is 256 below the highest. That is 2^-24
    // of the range, about one float step below 1, so results must leave the bounds that soon.
    EXPECT_GT(Random::UnitFromBits(0x100u), 0.0f);
    EXPECT_LT(Random::UnitFromBits(0xFFFFFEFFu), 1.0f);
    Random::Seed(4);
    double sum = 0;
    for (int i = 0; i < 10000; ++i) {
        const float v = Random::Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        sum += v;
    }
    // The mean of 10000 even draws has a standard deviation of about 0.003, so 0.02 leaves ample
    // room.
    EXPECT_NEAR(sum / 10000, 0.5, 0.02);
}

TEST(Random, TheSameSeedGivesTheSameSequence) {
    // Mixes the int, unit and float draws, so all three must take their values from the one seeded
    // state. Seeding inside the lambda makes each call start afresh.
    auto draw = [](std::uint32_t seed) {
        Random::Seed(seed);
        std::vector<float> out;
        for (int i = 0; i < 50; ++i) {
            out.push_back(static_cast<float>(Random::Range(0, 65535)));
            out.push_back(Random::Value());
            out.push_back(Random::Range(-10.0f, 10.0f));
        }
        return out;
    };
    EXPECT_EQ(draw(1234), draw(1234));
    EXPECT_NE(draw(1234), draw(1235));
}

// Samples as the terrain does: both of its frequencies, across seeds and negative positions.
std::vector<float> NoiseGrid() {
    // Gives 4 scales x 300 x 100 = 120000 samples, always in the same order, which lets two runs
    // be compared element by element.
    std::vector<float> out;
    for (float scale : {0.01f / 3, 0.085f / 3, 0.37f, 1.0f}) {
        for (int x = -150; x < 150; ++x)
            for (int z = -150; z < 150; z += 3)
                out.push_back(PerlinNoise((static_cast<float>(x) * 97.0f + 65534.0f) * scale,
                                          (static_cast<float>(z) * 89.0f - 3000.0f) * scale));
    }
    return out;
}

TEST(PerlinNoise, StaysWithinZeroToOneAndUsesMostOfIt) {
    const std::vector<float> samples = NoiseGrid();
    // Each starts at the far end of the range, so any sample within it can move them.
    float lo = 1, hi = 0;
    double sum = 0;
    for (float v : samples) {
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        sum += v;
    }
    EXPECT_LT(lo, 0.2f);
    EXPECT_GT(hi, 0.8f);
    EXPECT_NEAR(sum / static_cast<double>(samples.size()), 0.5, 0.05);
}

// Gradient noise is zero at whole-number points, and mapping it to 0..1 turns that zero into
// exactly 0.5.
TEST(PerlinNoise, IsHalfOnLatticePointsAndNotElsewhere) {
    int offLattice = 0;
    for (int x = -20; x <= 20; ++x) {
        for (int y = -20; y <= 20; ++y) {
            EXPECT_EQ(PerlinNoise(static_cast<float>(x), static_cast<float>(y)), 0.5f);
            if (std::fabs(PerlinNoise(x + 0.37f, y + 0.61f) - 0.5f) > 0.01f) ++offLattice;
        }
    }
    // The noise may also pass through 0.5 between lattice points, so only more than half of the
    // 1681 offset samples, over 840, must differ clearly.
    EXPECT_GT(offLattice, 41 * 41 / 2);
}

TEST(PerlinNoise, SmallStepsGiveSmallChanges) {
    // A change below 0.01 for a step of 0.001 limits the slope to under 10 per unit. The check
    // that worst is above 0 rules out a constant function.
    const float step = 1e-3f;
    float worst = 0;
    for (float x = -3.0f; x < 3.0f; x += 0.0371f) {
        for (float y = -3.0f; y < 3.0f; y += 0.0419f) {
            const float v = PerlinNoise(x, y);
            worst = std::max(worst, std::fabs(PerlinNoise(x + step, y) - v));
            worst = std::max(worst, std::fabs(PerlinNoise(x, y + step) - v));
        }
    }
    // Across cell borders too: approaching an integer from both sides meets in the middle.
    for (int i = -5; i <= 5; ++i) {
        const float k = static_cast<float>(i);
        EXPECT_NEAR(PerlinNoise(k - 1e-4f, 0.3f), PerlinNoise(k + 1e-4f, 0.3f), 1e-3f);
        EXPECT_NEAR(PerlinNoise(0.7f, k - 1e-4f), PerlinNoise(0.7f, k + 1e-4f), 1e-3f);
    }
    EXPECT_LT(worst, 0.01f);
    EXPECT_GT(worst, 0.0f);
}

TEST(PerlinNoise, IsDeterministicAndRepeatsEvery256Units) {
    const std::vector<float> first = NoiseGrid();
    EXPECT_EQ(NoiseGrid(), first);
    // These are whole multiples of 1/8, so adding or subtracting 256 loses no bits and the results
    // can be compared for equality.
    for (float x : {0.25f, 17.875f, -41.5f}) {  // exact after adding 256
        EXPECT_EQ(PerlinNoise(x, 5.5f), PerlinNoise(x + 256.0f, 5.5f));
        EXPECT_EQ(PerlinNoise(5.5f, x), PerlinNoise(5.5f, x - 256.0f));
    }
    // Moving by one unit must change the value, so the pattern does not repeat at every cell.
    EXPECT_NE(PerlinNoise(0.3f, 5.5f), PerlinNoise(0.3f, 6.5f));
}

TEST(PerlinNoise, ExtremeInputsGiveValuesInRange) {
    const float inf = INFINITY;
    // 3.0e9 is already beyond int, where a direct conversion to int would be undefined. A NaN
    // result would also fail below, since every comparison with NaN is false.
    for (float x : {3.0e9f, -3.0e9f, 3.4e38f, -3.4e38f, inf, -inf, NAN}) {
        const float v = PerlinNoise(x, 0.25f);
        EXPECT_GE(v, 0.0f) << x;
        EXPECT_LE(v, 1.0f) << x;
        const float w = PerlinNoise(0.25f, x);
        EXPECT_GE(w, 0.0f) << x;
        EXPECT_LE(w, 1.0f) << x;
    }
    // Huge whole numbers wrap onto the period like small ones.
    EXPECT_EQ(PerlinNoise(4294967296.0f, 0.25f), PerlinNoise(0.0f, 0.25f));
}

}  // namespace
}  // namespace kv
