#pragma once
// ExampleTerrainGeneratorWithTrees: the two-layer noise landscape with trees. A surface voxel
// that can hold a tree gets one with a chance of 1 in 100, drawn from the shared random source.
#include <cstdint>

#include "content/terrain/TerrainGenerator.h"

namespace kv {

class NoiseLandscape;

class ExampleTerrainGeneratorWithTrees : public Behaviour<ExampleTerrainGeneratorWithTrees, TerrainGenerator> {
public:
    static constexpr float kTreeChance = 0.01f;
    static constexpr std::uint16_t kTrunkBlock = 6;
    static constexpr std::uint16_t kLeavesBlock = 9;

    void GenerateVoxelData() override;
    bool TakesPreparedVoxels() const override { return true; }
    std::shared_ptr<PreparedChunkData> PrepareFill(const ChunkPlacement& placement) const override;
    // Fills the chunk from sampled columns and plants its trees, exactly as the voxel-by-voxel
    // pass over the same columns would leave it.
    void Generate(const NoiseLandscape& landscape);

    // Whether a tree rooted on surface voxel (x, y, z) lies wholly inside the chunk.
    bool TreeCanFit(int x, int y, int z) const;
    // The surface voxels of these columns where a tree fits, in the order of the tree draws,
    // as x · side² + y · side + z. Pure: work made ahead finds them too.
    static void TreeCandidates(const NoiseLandscape& landscape, std::vector<int>& out);
    // A trunk of four blocks from (x, y, z) up, two rings of leaves around its upper two blocks
    // and one leaf on top: 21 blocks in a 3 x 5 x 3 box.
    void AddTree(int x, int y, int z);

private:
    int Side() const;
    // The tree draws of a chunk filled from these columns, in pass order; candidates, when
    // given, are TreeCandidates of the columns.
    void PlantTrees(const NoiseLandscape& landscape, const std::vector<int>* candidates = nullptr);
    // A tree on surface voxel (x, y, z) as the voxel-by-voxel pass leaves it: the terrain writes
    // that the pass makes later overwrite the tree's cells.
    void PlantTree(const NoiseLandscape& landscape, int x, int y, int z);
};

}  // namespace kv
