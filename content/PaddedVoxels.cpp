/*
 * Builds the padded voxel cube for meshing: the chunk's own ids surrounded by a border one cell
 * thick, taken from the six face neighbours. A missing neighbour gives kUnloadedVoxel, while a
 * missing center gives empty voxels. The cube's edges and corners are always unloaded, since no
 * diagonal chunks are passed in.
 */
#include "content/PaddedVoxels.h"

#include <algorithm>
#include <cstring>

#include "core/VoxelEnums.h"

namespace kv {
namespace {

void FillRow(std::uint16_t* row, int n, std::uint16_t value) { std::fill(row, row + n, value); }

// One padded row along x: the chunk row (or the unloaded value) between two border cells.
void CopyRow(std::uint16_t* row, const std::uint16_t* source, int side) {
    if (source)
        std::memcpy(row + 1, source, static_cast<std::size_t>(side) * sizeof(std::uint16_t));
    else
        FillRow(row + 1, side, kUnloadedVoxel);
}

}  // namespace

void BuildPadded(const std::uint16_t* center,
                 const std::array<const std::uint16_t*, 6>& neighbours, int side,
                 std::vector<std::uint16_t>& out) {
    if (side < 1) {
        out.clear();
        return;
    }
    const int s = side;
    const int p = s + 2;
    const std::size_t s2 = static_cast<std::size_t>(s) * static_cast<std::size_t>(s);
    // resize keeps old contents when out is reused, so the loops below have to write all cells,
    // borders included.
    out.resize(PaddedSize(s));
    auto at = [&](int d) { return neighbours[static_cast<std::size_t>(d)]; };
    const std::uint16_t* up = at(static_cast<int>(Direction::up));
    const std::uint16_t* down = at(static_cast<int>(Direction::down));
    const std::uint16_t* right = at(static_cast<int>(Direction::right));
    const std::uint16_t* left = at(static_cast<int>(Direction::left));
    const std::uint16_t* forward = at(static_cast<int>(Direction::forward));
    const std::uint16_t* back = at(static_cast<int>(Direction::back));

    // Every padded row along x is written exactly once, by where it lies in (y, z).
    for (int pz = 0; pz < p; ++pz) {
        const int z = pz - 1;
        const bool zInside = z >= 0 && z < s;
        for (int py = 0; py < p; ++py) {
            const int y = py - 1;
            const bool yInside = y >= 0 && y < s;
            std::uint16_t* row = out.data() + PaddedIndex(-1, y, z, s);
            row[0] = kUnloadedVoxel;
            row[p - 1] = kUnloadedVoxel;
            if (yInside && zInside) {
                // Chunk data runs along x, then y, then z. For side 16, y = 2 and z = 3 the row
                // starts at 2 * 16 + 3 * 256 = 800.
                const std::size_t base = static_cast<std::size_t>(y) * s + z * s2;
                if (center)
                    std::memcpy(row + 1, center + base, static_cast<std::size_t>(s) * 2);
                else
                    FillRow(row + 1, s, 0);
                // The cell at x = -1 is the last one of the left chunk's row, and the cell at x =
                // side is the first of the right chunk's. In the example above these are left[815]
                // and right[800].
                row[0] = left ? left[base + static_cast<std::size_t>(s - 1)] : kUnloadedVoxel;
                row[p - 1] = right ? right[base] : kUnloadedVoxel;
            } else if (zInside) {
                // y = −1 borders the top layer of the chunk below, y = side the bottom of the one above.
                const std::uint16_t* n = y < 0 ? down : up;
                const int ny = y < 0 ? s - 1 : 0;
                CopyRow(row, n ? n + static_cast<std::size_t>(ny) * s + z * s2 : nullptr, s);
            } else if (yInside) {
                const std::uint16_t* n = z < 0 ? back : forward;
                // The chunk behind touches this one with its last z layer, the chunk in front with
                // its first.
                const std::size_t nz = z < 0 ? static_cast<std::size_t>(s - 1) : 0;
                CopyRow(row, n ? n + static_cast<std::size_t>(y) * s + nz * s2 : nullptr, s);
            } else {
                FillRow(row + 1, s, kUnloadedVoxel);
            }
        }
    }
}

}  // namespace kv
