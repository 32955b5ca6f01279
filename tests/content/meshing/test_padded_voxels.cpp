/*
 * Checks BuildPadded against a slow, direct model of the same lookup. Random chunks are padded at
 * several sides, then each cell from -1 to s on the three axes is compared with what ReadThrough
 * finds by stepping into one neighbour. A second test covers a null center and a side of zero.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "content/meshing/PaddedVoxels.h"
#include "core/VoxelEnums.h"

namespace kv {
namespace {

// What a chunk read at (x, y, z) gives when it follows the neighbour links one step.
std::uint16_t ReadThrough(const std::vector<std::uint16_t>& center,
                          const std::array<const std::uint16_t*, 6>& n, int s, int x, int y, int z) {
    // x runs fastest, then y, then z; indices must already be within 0..s-1.
    auto idx = [s](int a, int b, int c) { return static_cast<std::size_t>(a + b * s + c * s * s); };
    const std::uint16_t* from = center.data();
    // Only one axis is wrapped, so callers may pass at most one coordinate out of range, and by
    // one chunk at most. With s = 3, x = -1 becomes x = 2 in the left neighbour.
    if (x < 0) from = n[static_cast<int>(Direction::left)], x += s;
    else if (x >= s) from = n[static_cast<int>(Direction::right)], x -= s;
    else if (y < 0) from = n[static_cast<int>(Direction::down)], y += s;
    else if (y >= s) from = n[static_cast<int>(Direction::up)], y -= s;
    else if (z < 0) from = n[static_cast<int>(Direction::back)], z += s;
    else if (z >= s) from = n[static_cast<int>(Direction::forward)], z -= s;
    return from ? from[idx(x, y, z)] : kUnloadedVoxel;
}

TEST(PaddedVoxels, HoldsTheChunkAndTheFaceLayersOfItsNeighbours) {
    for (int s : {1, 3, 16}) {
        std::mt19937 rng(static_cast<unsigned>(s));
        const std::size_t volume = static_cast<std::size_t>(s * s * s);
        std::vector<std::uint16_t> center(volume);
        for (auto& v : center) v = static_cast<std::uint16_t>(rng() % 1000);
        std::array<std::vector<std::uint16_t>, 6> data;
        std::array<const std::uint16_t*, 6> links{};
        for (int d = 0; d < 6; ++d) {
            data[static_cast<std::size_t>(d)].resize(volume);
            // Each source gets its own value band, center 0-999 and neighbour d from 1000 * (d +
            // 1), so a cell copied from the wrong chunk cannot match by chance.
            for (auto& v : data[static_cast<std::size_t>(d)])
                v = static_cast<std::uint16_t>(1000 * (d + 1) + rng() % 1000);
            // Two neighbours are not loaded.
            links[static_cast<std::size_t>(d)] = d == 1 || d == 4 ? nullptr : data[static_cast<std::size_t>(d)].data();
        }
        std::vector<std::uint16_t> padded(3, 7);   // reused storage of another size
        BuildPadded(center.data(), links, s, padded);
        // Fatal on mismatch, because the loops below index padded without bounds checks.
        ASSERT_EQ(padded.size(), PaddedSize(s));
        for (int z = -1; z <= s; ++z)
            for (int y = -1; y <= s; ++y)
                for (int x = -1; x <= s; ++x) {
                    // Counts the axes that lie outside: 1 is a face, 2 an edge, 3 a corner. Edges
                    // and corners belong to no face neighbour, so they must hold kUnloadedVoxel.
                    const int outside = (x < 0 || x >= s) + (y < 0 || y >= s) + (z < 0 || z >= s);
                    const std::uint16_t want =
                        outside > 1 ? kUnloadedVoxel : ReadThrough(center, links, s, x, y, z);
                    ASSERT_EQ(padded[PaddedIndex(x, y, z, s)], want)
                        << "side " << s << " at " << x << "," << y << "," << z;
                }
    }
}

TEST(PaddedVoxels, MissingCenterReadsAsEmptySpace) {
    std::vector<std::uint16_t> padded;
    BuildPadded(nullptr, {}, 2, padded);
    EXPECT_EQ(padded[PaddedIndex(0, 0, 0, 2)], 0);
    EXPECT_EQ(padded[PaddedIndex(-1, 0, 0, 2)], kUnloadedVoxel);
    // padded still holds the side 2 result here, so this also proves that old contents are
    // dropped.
    BuildPadded(nullptr, {}, 0, padded);
    EXPECT_TRUE(padded.empty());
}

}  // namespace
}  // namespace kv
