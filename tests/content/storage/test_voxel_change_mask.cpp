#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "content/storage/VoxelChangeMask.h"

namespace kv {
namespace {

// The mask of the 64 voxels after a leading voxel, written out one voxel at a time.
std::uint64_t Expected(const std::vector<std::uint16_t>& v) {
    std::uint64_t mask = 0;
    for (std::size_t k = 0; k < 64; ++k) {
        if (v[k + 1] != v[k]) mask |= std::uint64_t{1} << k;
    }
    return mask;
}

TEST(VoxelChangeMask, MarksEveryVoxelThatDiffersFromTheOneBefore) {
    std::mt19937 rng(11);
    std::vector<std::vector<std::uint16_t>> cases = {
        std::vector<std::uint16_t>(65, 7),  // one run: no changes
    };
    for (int at : {0, 1, 7, 8, 15, 16, 31, 32, 63}) {  // one change at each lane edge
        std::vector<std::uint16_t> v(65, 3);
        for (std::size_t i = static_cast<std::size_t>(at) + 1; i < v.size(); ++i) v[i] = 4;
        cases.push_back(v);
    }
    std::vector<std::uint16_t> alternating(65);
    for (std::size_t i = 0; i < alternating.size(); ++i) alternating[i] = i % 2 ? 0xFFFF : 0;
    cases.push_back(alternating);
    for (int r = 0; r < 50; ++r) {
        std::vector<std::uint16_t> v(65);
        for (auto& x : v) x = static_cast<std::uint16_t>(rng() % 3 == 0 ? rng() : 5);
        cases.push_back(v);
    }
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const std::uint16_t* p = cases[c].data() + 1;
        EXPECT_EQ(ChangeMask64Portable(p), Expected(cases[c])) << c;
        EXPECT_EQ(ChangeMask64(p), Expected(cases[c])) << c;
    }
}

}  // namespace
}  // namespace kv
