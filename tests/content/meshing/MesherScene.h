#pragma once
// A small world for mesher tests: one chunk, its six neighbours (loaded and empty unless
// changed) and a block table, meshed by ChunkMesher or by the reference reference.
#include <array>
#include <cstdint>
#include <vector>

#include "content/meshing/BlockPropsTable.h"
#include "content/meshing/ChunkMesher.h"
#include "content/meshing/PaddedVoxels.h"
#include "tests/content/meshing/ReferenceMesher.h"

namespace kv::meshtest {

class MesherScene {
public:
    explicit MesherScene(int side) : side_(side), center_(Volume(side), 0) {
        for (auto& n : neighbours_) n.assign(Volume(side), 0);
        loaded_.fill(true);
        Type(0).VTransparency = Transparency::semiTransparent;
        BlockTypeInfo& solid = Type(1);
        solid.VTexture = {{1.0f, 0.0f}};
    }

    static std::size_t Volume(int side) {
        return static_cast<std::size_t>(side) * static_cast<std::size_t>(side) *
               static_cast<std::size_t>(side);
    }

    int Side() const { return side_; }
    void Set(int x, int y, int z, std::uint16_t id) { center_[Raw(x, y, z)] = id; }
    std::uint16_t Get(int x, int y, int z) const { return center_[Raw(x, y, z)]; }
    // A voxel of a neighbour chunk, in that chunk's own coordinates.
    void SetNeighbour(Direction d, int x, int y, int z, std::uint16_t id) {
        neighbours_[static_cast<std::size_t>(d)][Raw(x, y, z)] = id;
    }
    void FillNeighbours(std::uint16_t id) {
        for (auto& n : neighbours_) n.assign(Volume(side_), id);
    }
    void SetLoaded(Direction d, bool loaded) { loaded_[static_cast<std::size_t>(d)] = loaded; }
    void SetAllLoaded(bool loaded) { loaded_.fill(loaded); }

    // The block type of id, creating the table up to it (new entries are solid cubes on tile (0, 0)).
    BlockTypeInfo& Type(std::uint16_t id) {
        if (id >= types_.size()) {
            BlockTypeInfo textured;
            textured.VTexture = {{0.0f, 0.0f}};
            types_.resize(id + 1u, textured);
            present_.resize(id + 1u, true);
        }
        present_[id] = true;
        return types_[id];
    }
    // Leaves id in the table without a block type.
    void RemoveType(std::uint16_t id) {
        Type(id);
        present_[id] = false;
    }

    std::vector<const BlockTypeInfo*> TypePointers() const {
        std::vector<const BlockTypeInfo*> p;
        for (std::size_t i = 0; i < types_.size(); ++i)
            p.push_back(present_[i] ? &types_[i] : nullptr);
        return p;
    }

    std::array<const std::uint16_t*, 6> NeighbourPointers() const {
        std::array<const std::uint16_t*, 6> p{};
        for (std::size_t d = 0; d < 6; ++d) p[d] = loaded_[d] ? neighbours_[d].data() : nullptr;
        return p;
    }

    ChunkMeshInput input;   // side and padded are filled in by Build

    const ChunkGeometry& Build(ChunkMesher& mesher) {
        BuildPadded(center_.data(), NeighbourPointers(), side_, padded_);
        const auto types = TypePointers();
        table_ = BlockPropsTable(types);
        input.side = side_;
        input.padded = padded_;
        return mesher.Build(input, table_);
    }

    reference::Result Reference() const { return reference::ArrayReferenceMesher(ReferenceWorld()).RebuildMesh(); }

    // The scene as the reference mesher reads it; it points at the scene's voxels.
    reference::World ReferenceWorld() const {
        reference::World w;
        w.side = side_;
        w.center = center_.data();
        w.neighbours = NeighbourPointers();
        w.blocks = TypePointers();
        w.showBorderFaces = input.showBorderFaces;
        w.generateColliders = input.generateColliders;
        w.textureUnit = input.textureUnit;
        w.texturePadding = input.texturePadding;
        w.cube = input.cube;
        w.materialCount = input.materialCount;
        return w;
    }

private:
    std::size_t Raw(int x, int y, int z) const {
        return static_cast<std::size_t>(x + y * side_ + z * side_ * side_);
    }

    int side_;
    std::vector<std::uint16_t> center_;
    std::array<std::vector<std::uint16_t>, 6> neighbours_;
    std::array<bool, 6> loaded_{};
    std::vector<BlockTypeInfo> types_;
    std::vector<bool> present_;
    std::vector<std::uint16_t> padded_;
    BlockPropsTable table_;
};

}  // namespace kv::meshtest
