#pragma once
// Surface chunks of side 16 that the data benchmarks share: ground, a surface layer on a rolling
// height field and some plants, optionally a tree; each variant differs, so a benchmark that
// cycles through them does not run one chunk from the cache or the branch predictor.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kv::bench {

constexpr int kSide = 16;
constexpr std::size_t kVoxels = kSide * kSide * kSide;

inline std::size_t Raw(int x, int y, int z) { return static_cast<std::size_t>(x + y * kSide + z * kSide * kSide); }

inline std::vector<std::uint16_t> SurfaceChunk(int variant, bool withTree) {
    std::vector<std::uint16_t> v(kVoxels, 0);
    for (int z = 0; z < kSide; ++z)
        for (int x = 0; x < kSide; ++x) {
            const double wx = x + variant * 16, wz = z + variant * 7;
            const int h = 7 + static_cast<int>(std::lround(3 * std::sin(wx * 0.31 + wz * 0.17) +
                                                           2 * std::cos(wz * 0.43 - wx * 0.11)));
            for (int y = 0; y < h; ++y) v[Raw(x, y, z)] = y == h - 1 ? 2 : 1;
            if ((x * 5 + z * 3 + variant) % 11 == 0 && h < kSide) v[Raw(x, h, z)] = 8;
        }
    if (!withTree) return v;
    const int tx = 4 + variant % 8, tz = 5 + (variant * 3) % 6;
    for (int y = 11; y < 15; ++y) v[Raw(tx, y, tz)] = 6;
    for (int z = tz - 2; z <= tz + 2; ++z)
        for (int x = tx - 2; x <= tx + 2; ++x)
            if (v[Raw(x, 15, z)] == 0) v[Raw(x, 15, z)] = 9;
    return v;
}

}  // namespace kv::bench
