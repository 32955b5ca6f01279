#include "platform/PerlinNoise.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace kv {
namespace {

constexpr int kPeriod = 256;

// Our own permutation: a Fisher-Yates shuffle of 0..255 driven by a fixed xorshift seed,
// built at compile time and doubled so two lookups never need a wrap.
constexpr std::array<std::uint8_t, 2 * kPeriod> MakePermutation() {
    std::array<std::uint8_t, kPeriod> p{};
    for (int i = 0; i < kPeriod; ++i) p[i] = static_cast<std::uint8_t>(i);
    std::uint32_t s = 0x6B61766Cu;
    for (int i = kPeriod - 1; i > 0; --i) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        const int j = static_cast<int>(s % static_cast<std::uint32_t>(i + 1));
        const std::uint8_t t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
    std::array<std::uint8_t, 2 * kPeriod> out{};
    for (int i = 0; i < 2 * kPeriod; ++i) out[i] = p[i % kPeriod];
    return out;
}

constexpr std::array<std::uint8_t, 2 * kPeriod> kPerm = MakePermutation();

// Eight unit gradients, 45 degrees apart.
constexpr float kD = 0.70710678f;
constexpr float kGradX[8] = {1, -1, 0, 0, kD, -kD, kD, -kD};
constexpr float kGradY[8] = {0, 0, 1, -1, kD, kD, -kD, -kD};

// With unit gradients 2D Perlin noise stays within +-sqrt(2)/2; this maps it onto +-1.
constexpr float kScale = 1.41421356f;

inline float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

inline float Dot(int hash, float dx, float dy) {
    const int g = hash & 7;
    return kGradX[g] * dx + kGradY[g] * dy;
}

inline float Lerp(float a, float b, float t) { return a + t * (b - a); }

// Floor for values well inside int range (checked by the caller).
inline int FastFloor(float v) {
    const int i = static_cast<int>(v);
    return v < static_cast<float>(i) ? i - 1 : i;
}

// Beyond this every float is a whole number, so reducing by the period changes nothing.
constexpr float kLargeCoordinate = 1.0e9f;

inline float Reduce(float v) { return std::fmod(v, static_cast<float>(kPeriod)); }

}  // namespace

float PerlinNoise(float x, float y) {
    if (!(std::fabs(x) < kLargeCoordinate) || !(std::fabs(y) < kLargeCoordinate)) {
        if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
        if (!(std::fabs(x) < kLargeCoordinate)) x = Reduce(x);
        if (!(std::fabs(y) < kLargeCoordinate)) y = Reduce(y);
    }

    const int xf = FastFloor(x);
    const int yf = FastFloor(y);
    const float dx = x - static_cast<float>(xf);
    const float dy = y - static_cast<float>(yf);
    const int xi = xf & (kPeriod - 1);
    const int yi = yf & (kPeriod - 1);

    const int a = kPerm[xi] + yi;
    const int b = kPerm[xi + 1] + yi;
    const float n00 = Dot(kPerm[a], dx, dy);
    const float n01 = Dot(kPerm[a + 1], dx, dy - 1.0f);
    const float n10 = Dot(kPerm[b], dx - 1.0f, dy);
    const float n11 = Dot(kPerm[b + 1], dx - 1.0f, dy - 1.0f);

    const float u = Fade(dx);
    const float v = Fade(dy);
    const float n = Lerp(Lerp(n00, n10, u), Lerp(n01, n11, u), v);

    const float out = 0.5f + 0.5f * kScale * n;
    return out < 0.0f ? 0.0f : (out > 1.0f ? 1.0f : out);
}

}  // namespace kv
