#include "content/meshing/PaddedVoxels.h"

#include <cstring>

#include "core/VoxelEnums.h"

namespace kv {
namespace {

// Rows are short (side values), so plain 8-byte moves beat calls into memcpy and memset.
// kN > 0 fixes the row length at compile time, which unrolls the moves for the common sides.
template <int kN>
void FillValues(std::uint16_t* to, int runtimeN, std::uint16_t value) {
    const int n = kN ? kN : runtimeN;
    const std::uint64_t pattern = 0x0001000100010001ull * value;
    int i = 0;
    for (; i + 4 <= n; i += 4) std::memcpy(to + i, &pattern, sizeof pattern);
    for (; i < n; ++i) to[i] = value;
}

template <int kN>
void CopyValues(std::uint16_t* to, const std::uint16_t* from, int runtimeN) {
    const int n = kN ? kN : runtimeN;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        std::uint64_t w;
        std::memcpy(&w, from + i, sizeof w);
        std::memcpy(to + i, &w, sizeof w);
    }
    for (; i < n; ++i) to[i] = from[i];
}

// A face layer of the border: count rows of side values, source rows a stride apart, padded
// rows another stride apart; an unloaded neighbour gives kUnloadedVoxel.
template <int kN>
void CopyLayer(std::uint16_t* to, std::size_t toStride, const std::uint16_t* from,
               std::size_t fromStride, int side) {
    for (int r = 0; r < side; ++r, to += toStride) {
        if (from)
            CopyValues<kN>(to, from + static_cast<std::size_t>(r) * fromStride, side);
        else
            FillValues<kN>(to, side, kUnloadedVoxel);
    }
}

template <int kSide>
void Pad(const std::uint16_t* center, const std::array<const std::uint16_t*, 6>& neighbours,
         int side, std::uint16_t* o) {
    const int s = kSide ? kSide : side;
    const std::size_t su = static_cast<std::size_t>(s);
    const std::size_t p = su + 2, p2 = p * p, s2 = su * su;
    auto n = [&](Direction d) { return neighbours[static_cast<std::size_t>(d)]; };
    const std::uint16_t* left = n(Direction::left);
    const std::uint16_t* right = n(Direction::right);

    for (std::size_t z = 0; z < su; ++z)
        for (std::size_t y = 0; y < su; ++y) {
            std::uint16_t* row = o + PaddedIndex(0, static_cast<int>(y), static_cast<int>(z), s);
            const std::size_t at = y * su + z * s2;
            if (center)
                CopyValues<kSide>(row, center + at, s);
            else
                FillValues<kSide>(row, s, 0);
            row[-1] = left ? left[at + su - 1] : kUnloadedVoxel;
            row[s] = right ? right[at] : kUnloadedVoxel;
        }
    // Below the chunk lies the top layer of the chunk under it, and so on for each face.
    auto layer = [&](const std::uint16_t* src, std::size_t srcOffset, int x, int y, int z,
                     std::size_t toStride, std::size_t fromStride) {
        CopyLayer<kSide>(o + PaddedIndex(x, y, z, s), toStride, src ? src + srcOffset : nullptr,
                         fromStride, s);
    };
    layer(n(Direction::down), (su - 1) * su, 0, -1, 0, p2, s2);
    layer(n(Direction::up), 0, 0, s, 0, p2, s2);
    layer(n(Direction::back), (su - 1) * s2, 0, 0, -1, p, su);
    layer(n(Direction::forward), 0, 0, 0, s, p, su);
}

}  // namespace

void BuildPadded(const std::uint16_t* center,
                 const std::array<const std::uint16_t*, 6>& neighbours, int side,
                 std::vector<std::uint16_t>& out) {
    if (side < 1) {
        out.clear();
        return;
    }
    // Edge and corner cells are only ever written here, so a buffer of the right size that
    // this function filled before already holds them.
    if (out.size() != PaddedSize(side)) out.assign(PaddedSize(side), kUnloadedVoxel);
    switch (side) {
        case 16: Pad<16>(center, neighbours, side, out.data()); break;
        case 32: Pad<32>(center, neighbours, side, out.data()); break;
        default: Pad<0>(center, neighbours, side, out.data()); break;
    }
}

}  // namespace kv
