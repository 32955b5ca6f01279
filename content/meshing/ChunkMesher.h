#pragma once
// Turns the padded voxels of one chunk into render, solid collider and no-collide geometry:
// culled cube faces with atlas UVs, rotated custom meshes, and whole-cell collider cubes.
// A pure function of its input and the block table, run on buffers it keeps between builds.
#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "content/meshing/BlockPropsTable.h"
#include "content/meshing/ChunkGeometry.h"

namespace kv {

class Mesh;

struct ChunkMeshInput {
    int side = 16;
    // (side + 2)³ cells laid out as PaddedIndex (content/meshing/PaddedVoxels.h); border cells of
    // chunks that are not loaded hold 65535.
    std::span<const std::uint16_t> padded;
    bool showBorderFaces = false;    // draw faces towards chunks that are not loaded
    bool generateColliders = true;
    float textureUnit = 1.0f;        // size of one atlas tile in texture coordinates
    float texturePadding = 0.0f;     // inset of face UVs, as a fraction of the tile
    const Mesh* cube = nullptr;      // whole-cell collider shape; nullptr: UnitCubeMesh()
    int materialCount = 1;           // sub-meshes of the render mesh (at least 1 is made)
    // false: the diagnostics stay in the geometry for whoever applies it to log
    bool logDiagnostics = true;
};

class ChunkMesher {
public:
    // Render vertex limits: after a cube face, more than kFaceSplitLimit vertices in the
    // current section starts a new one; a custom mesh that would bring the section to
    // kCustomSplitLimit or more starts one before it is added.
    static constexpr std::size_t kFaceSplitLimit = 65530;
    static constexpr std::size_t kCustomSplitLimit = 65535;

    // Builds one chunk and logs what the build met (see MeshDiagnostic). The result stays
    // valid until the next Build. Voxels are visited x outermost, then y, then z, and faces
    // in the order forward, back, up, down, right, left.
    // Ids without a block type are drawn as empty space; sub-mesh indices outside the
    // materials go to the nearest existing sub-mesh.
    const ChunkGeometry& Build(const ChunkMeshInput& input, const BlockPropsTable& blocks);

    const ChunkGeometry& Geometry() const { return geometry_; }
    // Hands the last build's geometry out in exchange for a spare one, whose storage the next
    // build reuses, so the geometry can be read elsewhere while the mesher goes on.
    void ExchangeGeometry(ChunkGeometry& spare) { std::swap(geometry_, spare); }

private:
    struct HotBlock {
        std::uint8_t mode = 0;        // see ChunkMesher.cpp
        std::uint8_t faceClass = 3;   // the transparency of a cube block; 3: draws no faces
        bool special = true;          // needs more than cube faces: custom, invalid, no collider
        std::uint8_t collider = 0;
        bool missingTextures = false;
        std::uint32_t submesh = 0;
        // Per face in build order (forward, back, up, down, right, left), the UVs of
        // corners 0 … 3 as (u, v) pairs.
        std::array<std::array<float, 8>, 6> uv{};
    };

    void Reset(const ChunkMeshInput& input, int submeshes);
    void PrepareBlocks(const ChunkMeshInput& input, const BlockPropsTable& blocks, int submeshes);
    // kSide > 0 fixes the side length at compile time for the common sizes.
    template <int kSide>
    void ClassifyCells(const ChunkMeshInput& input);
    template <int kSide>
    void FindFaces(const ChunkMeshInput& input);
    template <int kSide>
    void MeshVoxels(const ChunkMeshInput& input);
    // Coordinates come as separate floats: packing them into a vector through memory stalls.
    // kSolidQuads: the faces also go to the solid collider.
    template <bool kSolidQuads>
    void EmitFaces(std::uint16_t id, const HotBlock& b, unsigned mask, float x, float y, float z);
    void CustomBlock(std::uint16_t id, const std::uint16_t* cell, glm::vec3 position);
    void AddCube(bool solid, glm::vec3 position);
    void Split();
    void Note(MeshDiagnosticKind kind, std::uint16_t id, std::uint32_t count = 1);
    void NoteInvalid(std::uint16_t id);

    ChunkGeometry geometry_;

    // Derived from the block table and the settings; kept while they stay the same.
    std::vector<HotBlock> hot_;
    std::uint64_t hotSerial_ = 0;
    float hotUnit_ = 0, hotPadding_ = 0;
    int hotSubmeshes_ = 0;
    bool hotColliders_ = false;

    // Per build.
    const BlockPropsTable* blocks_ = nullptr;
    const NeighbourKind* kinds_ = nullptr;
    bool colliders_ = false;
    int faceCount_ = 0;    // render vertices in the current section: the next face's first index
    int solidCount_ = 0;   // solid collider vertices so far
    std::array<std::ptrdiff_t, 6> neighbourStep_{};   // by Direction
    std::vector<glm::vec3> cubeVertices_;
    std::vector<int> cubeTriangles_;
    // How a cell stands to the faces around it (CellClass in ChunkMesher.cpp): per id (65536
    // entries, kept with hot_), per padded cell, and per padded row (y+1) + (z+1)·P when the
    // whole row has one class.
    std::vector<std::uint8_t> cellClass_;
    std::vector<std::uint8_t> classes_;
    std::vector<std::uint8_t> rowClass_;
    // Per padded cell of the chunk: bit i when face i of the build order is drawn.
    std::vector<std::uint8_t> faceMasks_;
    // Voxels with faces or other work, as z masks per (x, y): bit z of word (x·side + y)·words + z/64.
    std::vector<std::uint64_t> visits_;
    std::vector<std::uint16_t> invalidSeen_;
};

}  // namespace kv
