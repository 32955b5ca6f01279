#pragma once
// Where runs of equal voxels end, 64 voxels at a time: finding run ends by branching on every
// voxel costs a mispredicted branch per run, which dominates encoding surface chunks.
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kv {

// Bit k is set when p[k] differs from p[k − 1], for k = 0 … 63 (p[−1] must be readable).
// Four voxels per step in a 64-bit word.
inline std::uint64_t ChangeMask64Portable(const std::uint16_t* p) {
    std::uint64_t mask = 0;
    if constexpr (std::endian::native != std::endian::little) {
        for (int k = 0; k < 64; ++k) mask |= std::uint64_t{p[k] != p[k - 1]} << k;
        return mask;
    }
    constexpr std::uint64_t kLow15 = 0x7FFF7FFF7FFF7FFFULL;
    for (int k = 0; k < 64; k += 4) {
        std::uint64_t here, before;
        std::memcpy(&here, p + k, sizeof here);
        std::memcpy(&before, p + k - 1, sizeof before);
        const std::uint64_t x = here ^ before;
        const std::uint64_t top = (((x & kLow15) + kLow15) | x) & ~kLow15;  // top bit: lane != 0
        // The multiply gathers the lane bits 0, 16, 32 and 48 into bits 48-51, without carries.
        mask |= (((top >> 15) * 0x0001000200040008ULL) >> 48) << k;
    }
    return mask;
}

// The same mask, sixteen voxels per step where the processor has 128-bit compares.
inline std::uint64_t ChangeMask64(const std::uint16_t* p) {
#if defined(__SSE2__)
    std::uint64_t mask = 0;
    for (int k = 0; k < 64; k += 16) {
        const auto load = [&](int at) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        };
        const __m128i same = _mm_packs_epi16(_mm_cmpeq_epi16(load(k), load(k - 1)),
                                             _mm_cmpeq_epi16(load(k + 8), load(k + 7)));
        mask |= std::uint64_t(~_mm_movemask_epi8(same) & 0xFFFF) << k;
    }
    return mask;
#else
    return ChangeMask64Portable(p);
#endif
}

}  // namespace kv
