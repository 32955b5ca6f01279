/*
 * Checks the arithmetic that places a chunk in a region file: the region coordinate on each axis,
 * the entry number within the region and the file name. A region spans ten chunks per axis. A
 * table fixes exact results, including the extremes of int, and loops then confirm the rounding
 * and that chunks of one region never share an entry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "content/storage/RegionAddress.h"

namespace kv {
namespace {

// The entries follow (x + 10y + 100z) mod 1000, with a negative coordinate c first mirrored to -1
// - c. For (-10, 5, 20) that is 9 + 50 + 2000 = 2059, so entry 59. In the last row the sum is far
// beyond 32 bits.
TEST(RegionAddress, MapsChunksToRegionsAndEntries) {
    const struct {
        int x, y, z;
        int rx, ry, rz;
        int entry;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, 0},
        {9, 9, 9, 0, 0, 0, 999},
        {3, 1, 0, 0, 0, 0, 13},
        {13, 0, -1, 1, 0, -1, 13},
        {-10, 5, 20, -1, 0, 2, 59},
        {-1, -1, -1, -1, -1, -1, 0},
        {-1, 0, 0, -1, 0, 0, 0},     // chunks −1 and 0 share the axis offset 0 ...
        {-10, -10, -10, -1, -1, -1, 999},
        {-11, 0, 0, -2, 0, 0, 10},   // ... and region −2 continues the mirrored count
        {-20, 0, 0, -2, 0, 0, 19},
        {-21, 0, 0, -3, 0, 0, 20},
        {10, 0, 0, 1, 0, 0, 10},
        {19, 9, 9, 1, 0, 0, 9},  // (19 + 90 + 900) mod 1000
        {4, -3, 7, 0, -1, 0, 4 + 20 + 700},
        {INT_MAX, 0, 0, 214748364, 0, 0, 647},
        // Mirrored to INT_MAX on every axis: (2147483647 · 111) mod 1000.
        {INT_MIN, INT_MIN, INT_MIN, -214748365, -214748365, -214748365, 817},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z);
        EXPECT_EQ(RegionCoordinate(c.x), c.rx);
        EXPECT_EQ(RegionCoordinate(c.y), c.ry);
        EXPECT_EQ(RegionCoordinate(c.z), c.rz);
        EXPECT_EQ(RegionEntry(c.x, c.y, c.z), c.entry);
    }
}

// Integer division would round towards zero and put chunk -1 into region 0 instead of -1.
TEST(RegionAddress, RegionCoordinateRoundsDown) {
    for (int c = -1005; c <= 1005; ++c) {
        EXPECT_EQ(RegionCoordinate(c), static_cast<int>(std::floor(c / 10.0))) << c;
    }
}

TEST(RegionAddress, EveryRegionFillsEachEntryOnce) {
    const int regions[][3] = {{0, 0, 0},  {1, 0, -1},  {-1, -1, -1},
                              {-1, 0, 2}, {7, -13, 4}, {-5, 3, -200}};
    for (const auto& r : regions) {
        SCOPED_TRACE(testing::Message() << r[0] << "," << r[1] << "," << r[2]);
        std::vector<int> hits(kRegionEntries, 0);
        for (int z = r[2] * 10; z < r[2] * 10 + 10; ++z)
            for (int y = r[1] * 10; y < r[1] * 10 + 10; ++y)
                for (int x = r[0] * 10; x < r[0] * 10 + 10; ++x) {
                    ASSERT_EQ(RegionCoordinate(x), r[0]);
                    ASSERT_EQ(RegionCoordinate(y), r[1]);
                    ASSERT_EQ(RegionCoordinate(z), r[2]);
                    const int entry = RegionEntry(x, y, z);
                    // The range is asserted before the entry is used as an index into hits. With
                    // 1000 chunks and 1000 entries, a count of exactly 1 everywhere means that
                    // none is shared and none is left out.
                    ASSERT_GE(entry, 0);
                    ASSERT_LT(entry, kRegionEntries);
                    ++hits[entry];
                }
        EXPECT_EQ(std::count(hits.begin(), hits.end(), 1), kRegionEntries);
    }
}

// The comma before the suffix is part of the name on disk; without it existing region files would
// not be found.
TEST(RegionAddress, FileNameIsTheIndexTextWithSuffix) {
    EXPECT_EQ(RegionFileName(0, 0, 0), "0,0,0,.region");
    EXPECT_EQ(RegionFileName(-1, 0, 2), "-1,0,2,.region");
    EXPECT_EQ(RegionFileName(12, -340, 5), "12,-340,5,.region");
}

}  // namespace
}  // namespace kv
