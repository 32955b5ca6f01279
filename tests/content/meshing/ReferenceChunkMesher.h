#pragma once
// The chunk mesh rebuild followed step by step on a real Chunk: every voxel and every neighbour
// read goes through Chunk::GetVoxel and the chunk's neighbour links, every block property through
// Engine::GetVoxelType, every face tile through Engine::GetTextureOffset, and every list grows by
// push_back. Tests check that the component's fast path (padded copy + ChunkMesher) gives the
// same lists; the mesher benchmark runs it as the baseline.
//
// The rebuild is the one of tests/content/meshing/ReferenceMesher.h, run on the chunk; it departs from
// the reference procedure exactly where the fast path deliberately does: colliders are gathered for the
// whole chunk (a split hands over render lists only), an id without a block type (or 65535
// stored in the chunk) is drawn as empty space, sub-mesh indices are clamped to the materials,
// and a custom mesh lends one texture coordinate per vertex.
#include <cstdint>

#include <glm/glm.hpp>

#include "content/meshing/ChunkMeshCreator.h"
#include "content/meshing/UnitCubeMesh.h"
#include "core/Chunk.h"
#include "core/Engine.h"
#include "core/VoxelEnums.h"
#include "core/Voxel.h"
#include "platform/Mesh.h"
#include "platform/Rendering.h"
#include "tests/content/meshing/ReferenceMesher.h"

namespace kv::reference {

// A real chunk with its neighbour links, and the engine's block table and settings.
class ChunkSource {
public:
    explicit ChunkSource(Chunk& chunk) : chunk_(chunk) {}

    void Begin() { chunk_.GetNeighbors(); }
    int Side() const { return chunk_.SideLength; }
    int MaterialCount() const {
        const Renderer* renderer = chunk_.Object().GetComponent<Renderer>();
        return renderer ? static_cast<int>(renderer->materials.size()) : 1;
    }
    bool ShowBorderFaces() const { return Engine::ShowBorderFaces; }
    bool GenerateColliders() const { return Engine::GenerateColliders; }
    float TextureUnit() const { return Engine::TextureUnit; }
    float TexturePadding() const { return Engine::TexturePadding; }
    const Mesh& Cube() const {
        const ChunkMeshCreator* creator = chunk_.Object().GetComponent<ChunkMeshCreator>();
        return creator && creator->Cube ? *creator->Cube : UnitCubeMesh();
    }

    std::uint16_t GetVoxel(int x, int y, int z) const { return chunk_.GetVoxel(x, y, z); }
    std::uint16_t GetAdjacentVoxel(int x, int y, int z, Direction d) const {
        return chunk_.GetVoxel(chunk_.GetAdjacentIndex(x, y, z, d));
    }
    const BlockTypeInfo* GetVoxelType(std::uint16_t id) const { return Engine::GetVoxelType(id); }
    void ReportInvalid(std::uint16_t) {}  // Engine::GetVoxelType has logged it
    glm::vec2 GetTextureOffset(std::uint16_t voxel, Facing facing) const {
        return Engine::GetTextureOffset(voxel, facing);
    }

private:
    Chunk& chunk_;
};

// Refreshes the neighbour links, then builds the whole chunk from the current settings.
class ReferenceChunkMesher : public StepByStepMesher<ChunkSource> {
public:
    explicit ReferenceChunkMesher(Chunk& chunk) : StepByStepMesher(ChunkSource(chunk)) {}
};

}  // namespace kv::reference
