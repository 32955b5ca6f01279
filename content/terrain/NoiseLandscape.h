#pragma once
// NoiseLandscape: the two-layer noise landscape of the example generators. The noise depends
// only on the column, so each column is sampled once; the voxels that get ground (1) or surface
// (2) form a prefix of the column (both rules are monotone in the height), and the prefix lengths
// are found with exactly the float comparisons a voxel-by-voxel pass makes.
#include <cstdint>
#include <functional>
#include <vector>

#include <glm/glm.hpp>

namespace kv {

class Chunk;

class NoiseLandscape {
public:
    static constexpr float kHeightFrequency = 0.01f;
    static constexpr float kHeightAmplitude = 70.1f;
    static constexpr float kLayerFrequency = 0.085f;
    static constexpr float kLayerAmplitude = 9.1f;
    static constexpr std::uint16_t kGroundBlock = 1;
    static constexpr std::uint16_t kSurfaceBlock = 2;

    // The rules for one voxel at world height wy in a column with height h and layer offset t.
    static bool GetsSurface(float h, float t, float wy) { return h > wy && h > wy + t; }
    static bool GetsGround(float h, float t, float wy) { return h > wy + 1 && h > wy + 1 + t; }
    // Noise coordinates of world X or Z (seed already added): each product before the division.
    static float HeightCoordinate(float w) { return (w * kHeightFrequency) / 3; }
    static float LayerCoordinate(float w) { return (w * kLayerFrequency) / 3; }
    // Height value h and layer offset t of the column at world X, Z (seed already added).
    static void SampleColumn(float X, float Z, float& h, float& t);

    // Samples every column of the chunk. False (and nothing sampled) when the chunk's transform
    // lets world x or z depend on local y, as for a rotated chunk: then there are no columns and
    // PerVoxelPass has to be used.
    bool Sample(const Chunk& chunk, int seed);
    // The same for a chunk of this side and index y whose transform has this local-to-world
    // matrix: a pure function, safe on any thread.
    bool Sample(const glm::mat4& toWorld, int side, int chunkY, int seed);
    // Columns given directly: y < ground gets 1, ground <= y < surface gets 2 (each 0 … side).
    void SetColumns(int side, std::vector<std::int16_t> ground, std::vector<std::int16_t> surface);

    int Side() const { return side_; }
    // Number of voxels of column (x, z), from y = 0, that get id 1 / that get id 1 or 2.
    int GroundTop(int x, int z) const { return ground_[x + z * side_]; }
    int SurfaceTop(int x, int z) const { return surface_[x + z * side_]; }
    // The voxel got id 2 and not id 1: the only voxels a tree may root on.
    bool IsSurfaceVoxel(int x, int y, int z) const { return y >= GroundTop(x, z) && y < SurfaceTop(x, z); }
    // What the pass writes at (x, y, z): 1, 2, or 0 for no write.
    std::uint16_t TerrainAt(int x, int y, int z) const {
        return y < GroundTop(x, z) ? kGroundBlock : (y < SurfaceTop(x, z) ? kSurfaceBlock : 0);
    }

    // Writes the sampled terrain into the chunk; voxels that get no write keep their value.
    void Fill(Chunk& chunk) const;
    // The same into a chunk's array of side³ voxels.
    void Fill(std::vector<std::uint16_t>& voxels) const;

    // The pass voxel by voxel, for chunks that Sample refuses. onSurface (may be empty) is called
    // in pass order for each voxel that got id 2 and not id 1, right after its writes.
    static void PerVoxelPass(Chunk& chunk, int seed, const std::function<void(int x, int y, int z)>& onSurface);

private:
    void Reset(int side);

    int side_ = 0;
    std::vector<std::int16_t> ground_;      // [x + z * side]
    std::vector<std::int16_t> surface_;     // [x + z * side]
    std::vector<std::int16_t> rowGround_;   // [z]: lowest ground top along x
    std::vector<std::int16_t> rowSurface_;  // [z]: highest surface top along x
};

}  // namespace kv
