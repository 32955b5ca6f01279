#include "content/terrain/NoiseLandscape.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include <glm/glm.hpp>

#include "core/Chunk.h"
#include "platform/PerlinNoise.h"
#include "platform/Transform.h"

namespace kv {
namespace {

// Number of y in [0, count) for which holds(y) is true, given that it is true for a prefix. The
// guess only saves steps: the walk tests the rule itself on both sides of the boundary.
template <class Holds>
int WalkPrefix(Holds holds, int count, int guess) {
    int n = std::clamp(guess, 0, count);
    while (n < count && holds(n)) ++n;
    while (n > 0 && !holds(n - 1)) --n;
    return n;
}

// ceil(v) as an int for |v| < 1e7; 0 otherwise (the guess is then just a poor start).
int CeilGuess(float v) {
    if (!(v > -1.0e7f && v < 1.0e7f)) return 0;
    const int i = static_cast<int>(v);
    return i + (v > static_cast<float>(i));
}

// One row of voxels along x at height y. Without branches (surface >= ground): a voxel that gets
// no write keeps its value, the others get 2 - (y < ground).
std::uint16_t RowVoxel(std::uint16_t old, std::int16_t y, std::int16_t ground, std::int16_t surface) {
    const std::uint16_t inGround = y < ground;
    const auto written = static_cast<std::uint16_t>(0u - static_cast<unsigned>(y < surface));
    return static_cast<std::uint16_t>((old & ~written) | ((NoiseLandscape::kSurfaceBlock - inGround) & written));
}

void FillRow(std::uint16_t* __restrict row, const std::int16_t* __restrict ground,
             const std::int16_t* __restrict surface, int y, int side) {
    const auto yy = static_cast<std::int16_t>(y);
    int x = 0;
    // Blocks of a fixed width let the compiler turn them into vector selects.
    for (; x + 8 <= side; x += 8)
        for (int k = 0; k < 8; ++k) row[x + k] = RowVoxel(row[x + k], yy, ground[x + k], surface[x + k]);
    for (; x < side; ++x) row[x] = RowVoxel(row[x], yy, ground[x], surface[x]);
}

// Whole heights up to this are exact in a float, so wy + 1 is the next voxel's wy.
constexpr long long kExactHeights = 1 << 24;

}  // namespace

void NoiseLandscape::SampleColumn(float X, float Z, float& h, float& t) {
    h = PerlinNoise(HeightCoordinate(X), HeightCoordinate(Z)) * kHeightAmplitude;
    t = PerlinNoise(LayerCoordinate(X), LayerCoordinate(Z)) * kLayerAmplitude;
}

bool NoiseLandscape::Sample(const Chunk& chunk, int seed) {
    // The same matrix and product as Chunk::VoxelIndexToPosition.
    return Sample(chunk.transform().LocalToWorld(), chunk.SideLength, chunk.ChunkIndex.y, seed);
}

bool NoiseLandscape::Sample(const glm::mat4& toWorld, int side, int chunkY, int seed) {
    if (side < 1 || side >= std::numeric_limits<std::int16_t>::max()) return false;
    // When local y feeds neither world x nor world z, its term adds only a zero, so y = 0 gives
    // every voxel's x and z.
    if (toWorld[1][0] != 0.0f || toWorld[1][2] != 0.0f) return false;

    Reset(side);
    // Wide, so that no chunk index overflows; the heights convert to the same floats.
    const long long baseY = static_cast<long long>(side) * chunkY;
    // Where wy + 1 is exactly the wy of the voxel above, the ground rule at y is the surface rule
    // at y + 1, so one boundary of the surface rule over y = 0 … side gives both prefixes.
    const bool oneBoundary = std::llabs(baseY) + side + 1 < kExactHeights;
    const float seedF = static_cast<float>(seed);
    // All samples first: the noise calls are independent, so they overlap in the pipeline.
    const std::size_t columns = static_cast<std::size_t>(side) * side;
    std::vector<float> noise(2 * columns);
    auto world = [&](float x, float z) { return glm::vec3(toWorld * glm::vec4(glm::vec3(x, 0.0f, z), 1)); };
    if (toWorld[2][0] == 0.0f && toWorld[0][2] == 0.0f) {
        // Axis-aligned: world x depends on local x alone and world z on local z alone (the other
        // terms add only zeros), so the noise coordinates come from one row and one column.
        std::vector<float> coordinates(4 * static_cast<std::size_t>(side));
        float* heightX = coordinates.data();
        float* layerX = heightX + side;
        float* heightZ = layerX + side;
        float* layerZ = heightZ + side;
        for (int i = 0; i < side; ++i) {
            const float X = world(static_cast<float>(i), 0.0f).x + seedF;
            const float Z = world(0.0f, static_cast<float>(i)).z + seedF;
            heightX[i] = HeightCoordinate(X);
            layerX[i] = LayerCoordinate(X);
            heightZ[i] = HeightCoordinate(Z);
            layerZ[i] = LayerCoordinate(Z);
        }
        for (int z = 0; z < side; ++z)
            for (int x = 0; x < side; ++x) {
                const std::size_t i = static_cast<std::size_t>(x) + static_cast<std::size_t>(z) * side;
                noise[2 * i] = PerlinNoise(heightX[x], heightZ[z]) * kHeightAmplitude;
                noise[2 * i + 1] = PerlinNoise(layerX[x], layerZ[z]) * kLayerAmplitude;
            }
    } else {
        for (int z = 0; z < side; ++z)
            for (int x = 0; x < side; ++x) {
                const glm::vec3 p = world(static_cast<float>(x), static_cast<float>(z));
                const std::size_t i = static_cast<std::size_t>(x) + static_cast<std::size_t>(z) * side;
                SampleColumn(p.x + seedF, p.z + seedF, noise[2 * i], noise[2 * i + 1]);
            }
    }
    for (std::size_t i = 0; i < columns; ++i) {
        const float h = noise[2 * i], t = noise[2 * i + 1];
        const std::size_t row = i / static_cast<std::size_t>(side);
        auto surfaceAt = [&](int y) { return GetsSurface(h, t, static_cast<float>(y + baseY)); };
        // The surface voxel is the highest whole height below about h - t.
        const long long guess = CeilGuess(h - t) - baseY;
        int ground, surface;
        if (oneBoundary) {
            int n = static_cast<int>(std::clamp(guess, 0LL, side + 1LL));
            const bool below = n == 0 || surfaceAt(n - 1);
            const bool above = n == side + 1 || !surfaceAt(n);
            if (!(below && above)) n = WalkPrefix(surfaceAt, side + 1, n);
            surface = std::min(n, side);
            ground = std::max(n - 1, 0);
        } else {
            auto groundAt = [&](int y) { return GetsGround(h, t, static_cast<float>(y + baseY)); };
            surface = WalkPrefix(surfaceAt, side, static_cast<int>(std::clamp(guess, 0LL, side + 0LL)));
            ground = WalkPrefix(groundAt, side, surface - 1);
        }
        ground_[i] = static_cast<std::int16_t>(ground);
        surface_[i] = static_cast<std::int16_t>(std::max(surface, ground));
        rowGround_[row] = std::min(rowGround_[row], ground_[i]);
        rowSurface_[row] = std::max(rowSurface_[row], surface_[i]);
    }
    return true;
}

void NoiseLandscape::Reset(int side) {
    side_ = side;
    const auto n = static_cast<std::size_t>(side);
    ground_.assign(n * n, 0);
    surface_.assign(n * n, 0);
    rowGround_.assign(n, static_cast<std::int16_t>(side));
    rowSurface_.assign(n, 0);
}

void NoiseLandscape::SetColumns(int side, std::vector<std::int16_t> ground, std::vector<std::int16_t> surface) {
    Reset(side);
    ground.resize(ground_.size(), 0);
    surface.resize(surface_.size(), 0);
    for (std::size_t i = 0; i < ground_.size(); ++i) {
        const std::size_t row = i / static_cast<std::size_t>(side);
        ground_[i] = ground[i];
        surface_[i] = std::max(surface[i], ground[i]);
        rowGround_[row] = std::min(rowGround_[row], ground_[i]);
        rowSurface_[row] = std::max(rowSurface_[row], surface_[i]);
    }
}

void NoiseLandscape::Fill(Chunk& chunk) const {
    if (chunk.SideLength != side_) return;
    Fill(chunk.VoxelData);
}

void NoiseLandscape::Fill(std::vector<std::uint16_t>& voxels) const {
    const int side = side_;
    if (static_cast<long long>(voxels.size()) != static_cast<long long>(side) * side * side) return;
    std::uint16_t* data = voxels.data();
    for (int z = 0; z < side; ++z) {
        const std::int16_t* ground = &ground_[static_cast<std::size_t>(z) * side];
        const std::int16_t* surface = &surface_[static_cast<std::size_t>(z) * side];
        const int solidRows = rowGround_[z];
        for (int y = 0; y < rowSurface_[z]; ++y) {
            std::uint16_t* row = data + static_cast<std::size_t>(y) * side + static_cast<std::size_t>(z) * side * side;
            if (y < solidRows) {
                std::fill(row, row + side, kGroundBlock);
                continue;
            }
            FillRow(row, ground, surface, y, side);
        }
    }
}

void NoiseLandscape::PerVoxelPass(Chunk& chunk, int seed, const std::function<void(int, int, int)>& onSurface) {
    const int side = chunk.SideLength;
    if (side < 1 || chunk.GetDataLength() != side * side * side) return;
    const float seedF = static_cast<float>(seed);
    for (int x = 0; x < side; ++x)
        for (int y = 0; y < side; ++y)
            for (int z = 0; z < side; ++z) {
                const glm::vec3 p = chunk.VoxelIndexToPosition(x, y, z);
                float h = 0, t = 0;
                SampleColumn(p.x + seedF, p.z + seedF, h, t);
                const float wy = static_cast<float>(y + static_cast<long long>(side) * chunk.ChunkIndex.y);
                const bool surface = GetsSurface(h, t, wy);
                if (surface) chunk.SetVoxelSimple(x, y, z, kSurfaceBlock);
                if (GetsGround(h, t, wy)) chunk.SetVoxelSimple(x, y, z, kGroundBlock);
                else if (surface && onSurface) onSurface(x, y, z);
            }
}

}  // namespace kv
