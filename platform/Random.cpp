#include "platform/Random.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace kv {
namespace {

std::mt19937& Engine() {
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}

std::uint32_t NextBits() { return static_cast<std::uint32_t>(Engine()()); }

// Unbiased draw in [0, span) by multiply-and-reject; span > 0.
std::uint32_t Below(std::uint32_t span) {
    std::uint64_t m = std::uint64_t{NextBits()} * span;
    auto low = static_cast<std::uint32_t>(m);
    if (low < span) {
        const std::uint32_t threshold = static_cast<std::uint32_t>(-span) % span;
        while (low < threshold) {
            m = std::uint64_t{NextBits()} * span;
            low = static_cast<std::uint32_t>(m);
        }
    }
    return static_cast<std::uint32_t>(m >> 32);
}

}  // namespace

void Random::Seed(std::uint32_t seed) { Engine().seed(seed); }

int Random::Range(int min, int max) {
    if (max <= min) return min;
    const auto span = static_cast<std::uint32_t>(std::int64_t{max} - std::int64_t{min});
    return static_cast<int>(std::int64_t{min} + std::int64_t{Below(span)});
}

float Random::Range(float min, float max) {
    const float t = Value();
    // lerp is exact at both ends and never overflows between extreme bounds.
    const float v = std::lerp(min, max, t);
    return std::clamp(v, std::min(min, max), std::max(min, max));
}

float Random::Value() { return UnitFromBits(NextBits()); }

float Random::UnitFromBits(std::uint32_t bits) {
    // 24 bits are exactly representable in a float, so both 0 and 1 are reachable.
    constexpr float kMax24 = 16777215.0f;
    return static_cast<float>(bits >> 8) / kMax24;
}

}  // namespace kv
