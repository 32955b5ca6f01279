#pragma once
// The process's one shared source of uniform random numbers (main thread only).
// It starts from a nondeterministic seed; tests call Seed for a reproducible sequence.
#include <cstdint>

namespace kv {

class Random {
public:
    static void Seed(std::uint32_t seed);

    // A whole number in [min, max): max is left out. Returns min when max <= min.
    static int Range(int min, int max);
    // A float in [min, max], both bounds included (also when min > max: between the two).
    static float Range(float min, float max);
    // A float in [0, 1], both bounds included.
    static float Value();

    // Maps 32 random bits to [0, 1]: 0 gives exactly 0 and all ones exactly 1.
    static float UnitFromBits(std::uint32_t bits);
};

}  // namespace kv
