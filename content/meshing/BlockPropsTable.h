#pragma once
// The block type properties that the chunk mesher reads, flattened into a table indexed by
// block id so the mesher's inner loop never looks at block templates.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "core/BlockTypeInfo.h"
#include "core/VoxelEnums.h"

namespace kv {

class Mesh;

// A custom mesh vertex turned by the block's rotation about the vertical axis.
glm::vec3 RotateCustomVertex(glm::vec3 v, MeshRotation rotation);

// How a voxel looks from its neighbour: its block's transparency, or unloaded for 65535.
enum class NeighbourKind : std::uint8_t { solid, semiTransparent, transparent, unloaded };

struct BlockProps {
    // false: the id has no block type; it is reported and treated as empty space.
    bool defined = false;
    bool customMesh = false;
    const Mesh* mesh = nullptr;     // the custom mesh; nullptr = none assigned
    bool missingTextures = false;   // no tiles: faces use (0, 0) after a warning each
    Transparency transparency = Transparency::solid;
    ColliderType colliderType = ColliderType::cube;
    int submeshIndex = 0;
    MeshRotation rotation = MeshRotation::none;
    std::array<glm::vec2, 6> tiles{};   // atlas tile per Facing
    // Snapshot of the custom mesh, already rotated: ranges in the table's custom pools.
    std::uint32_t customVertexBegin = 0;
    std::uint32_t customVertexCount = 0;
    std::uint32_t customIndexBegin = 0;
    std::uint32_t customIndexCount = 0;
};

// Immutable once built; build a new one when the block table or a custom mesh changes.
class BlockPropsTable {
public:
    // Only block 0, empty space, with the transparency that shows every face towards it.
    BlockPropsTable();
    // types[i] describes block id i; nullptr means id i has no block type.
    explicit BlockPropsTable(std::span<const BlockTypeInfo* const> types);

    // Number of ids with an entry (ids at and above it have no block type).
    std::size_t Size() const { return props_.size(); }
    const BlockProps& Get(std::uint16_t id) const {
        return id < props_.size() ? props_[id] : undefined_;
    }
    // 65536 entries: ids without a block type look like block 0, and 65535 is unloaded.
    const NeighbourKind* Kinds() const { return kinds_.data(); }
    NeighbourKind Kind(std::uint16_t id) const { return kinds_[id]; }

    std::span<const glm::vec3> CustomVertices(const BlockProps& p) const {
        return {customVertices_.data() + p.customVertexBegin, p.customVertexCount};
    }
    // One texture coordinate per custom vertex (missing ones are (0, 0)).
    std::span<const glm::vec2> CustomUVs(const BlockProps& p) const {
        return {customUVs_.data() + p.customVertexBegin, p.customVertexCount};
    }
    // All sub-meshes of the custom mesh together, in sub-mesh order.
    std::span<const int> CustomIndices(const BlockProps& p) const {
        return {customIndices_.data() + p.customIndexBegin, p.customIndexCount};
    }

    // Distinguishes tables, so a mesher can keep what it derived from one.
    std::uint64_t Serial() const { return serial_; }

private:
    void Add(const BlockTypeInfo* info);

    std::vector<BlockProps> props_;
    BlockProps undefined_;
    std::vector<NeighbourKind> kinds_;
    std::vector<glm::vec3> customVertices_;
    std::vector<glm::vec2> customUVs_;
    std::vector<int> customIndices_;
    std::uint64_t serial_;
};

}  // namespace kv
