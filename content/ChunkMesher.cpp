#include "content/ChunkMesher.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "content/PaddedVoxels.h"
#include "content/UnitCubeMesh.h"
#include "platform/Log.h"
#include "platform/Mesh.h"

namespace kv {
namespace {

enum Mode : std::uint8_t { kInvalid, kCube, kCustom };

constexpr float kE = 0.5001f;   // render half-extent: quads reach just past their cell
constexpr float kH = 0.5f;      // face offset and collider half-extent

// Corner signs per Facing (up, down, right, left, forward, back); ±1 means ±e, ±2 means ±h.
constexpr int kCornerSigns[6][4][3] = {
    {{-1, 2, 1}, {1, 2, 1}, {1, 2, -1}, {-1, 2, -1}},          // up
    {{-1, -2, -1}, {1, -2, -1}, {1, -2, 1}, {-1, -2, 1}},      // down
    {{2, 1, -1}, {2, 1, 1}, {2, -1, 1}, {2, -1, -1}},          // right
    {{-2, 1, 1}, {-2, 1, -1}, {-2, -1, -1}, {-2, -1, 1}},      // left
    {{1, 1, 2}, {-1, 1, 2}, {-1, -1, 2}, {1, -1, 2}},          // forward
    {{-1, 1, -2}, {1, 1, -2}, {1, -1, -2}, {-1, -1, -2}},      // back
};

struct CornerTable {
    glm::vec3 c[6][4];
};

constexpr CornerTable MakeCorners(bool render) {
    CornerTable t{};
    for (int f = 0; f < 6; ++f)
        for (int k = 0; k < 4; ++k)
            for (int a = 0; a < 3; ++a) {
                const int s = kCornerSigns[f][k][a];
                const float mag = (s == 1 || s == -1) && render ? kE : kH;
                t.c[f][k][a] = s > 0 ? mag : -mag;
            }
    return t;
}

constexpr CornerTable kRenderCorners = MakeCorners(true);
constexpr CornerTable kColliderCorners = MakeCorners(false);

// Faces are tried in this order for every cube voxel.
constexpr Direction kFaceOrder[6] = {Direction::forward, Direction::back, Direction::up,
                                     Direction::down,    Direction::right, Direction::left};

// Whether n values starting at p all equal b; four at a time.
bool AllEqual(const std::uint16_t* p, int n, std::uint16_t b) {
    const std::uint64_t pattern = 0x0001000100010001ull * b;
    std::uint64_t diff = 0;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        std::uint64_t w;
        std::memcpy(&w, p + i, sizeof w);
        diff |= w ^ pattern;
    }
    for (; i < n; ++i) diff |= static_cast<std::uint64_t>(p[i] ^ b);
    return diff == 0;
}

}  // namespace

const ChunkGeometry& ChunkMesher::Build(const ChunkMeshInput& input,
                                        const BlockPropsTable& blocks) {
    const int submeshes = std::max(input.materialCount, 1);
    Reset(input, submeshes);
    if (input.side < 1 || input.padded.size() != PaddedSize(input.side)) {
        Log::Error("Kavelt: ChunkMesher: " + std::to_string(input.padded.size()) +
                   " padded voxels do not fit side length " + std::to_string(input.side) +
                   "; nothing is built.");
    } else {
        PrepareBlocks(input, blocks, submeshes);
        FindBusyRows(input);
        MeshVoxels(input, blocks);
    }
    Split();   // closes the last section
    if (!geometry_.diagnostics_.empty()) geometry_.LogDiagnostics();
    return geometry_;
}

void ChunkMesher::Reset(const ChunkMeshInput& input, int submeshes) {
    ChunkGeometry& g = geometry_;
    g.vertices_.clear();
    g.uvs_.clear();
    g.triangles_.resize(static_cast<std::size_t>(submeshes));
    for (auto& t : g.triangles_) t.clear();
    g.vertexStarts_.assign(1, 0);
    g.triangleStarts_.assign(static_cast<std::size_t>(submeshes), 0);
    g.hasColliders_ = input.generateColliders;
    g.solidVertices_.clear();
    g.solidTriangles_.clear();
    g.noCollideVertices_.clear();
    g.noCollideTriangles_.clear();
    g.diagnostics_.clear();
    invalidSeen_.clear();
    sectionStart_ = 0;
    colliders_ = input.generateColliders;
}

void ChunkMesher::PrepareBlocks(const ChunkMeshInput& input, const BlockPropsTable& blocks,
                                int submeshes) {
    blocks_ = &blocks;
    kinds_ = blocks.Kinds();

    const Mesh& cube = input.cube ? *input.cube : UnitCubeMesh();
    cubeVertices_.assign(cube.GetVertices().begin(), cube.GetVertices().end());
    cubeTriangles_.clear();
    for (int s = 0; s < cube.SubMeshCount(); ++s)
        cubeTriangles_.insert(cubeTriangles_.end(), cube.GetTriangles(s).begin(),
                              cube.GetTriangles(s).end());

    const std::ptrdiff_t p = input.side + 2;
    neighbourStep_ = {p, -p, 1, -1, p * p, -p * p};

    if (hotSerial_ == blocks.Serial() && hotUnit_ == input.textureUnit &&
        hotPadding_ == input.texturePadding && hotSubmeshes_ == submeshes &&
        hotColliders_ == input.generateColliders)
        return;
    hotSerial_ = blocks.Serial();
    hotUnit_ = input.textureUnit;
    hotPadding_ = input.texturePadding;
    hotSubmeshes_ = submeshes;
    hotColliders_ = input.generateColliders;

    const float unit = input.textureUnit;
    const float pad = unit * input.texturePadding;
    hot_.assign(blocks.Size(), HotBlock{});
    for (std::size_t id = 0; id < blocks.Size(); ++id) {
        const BlockProps& b = blocks.Get(static_cast<std::uint16_t>(id));
        HotBlock& h = hot_[id];
        if (!b.defined) continue;   // kInvalid
        h.mode = b.customMesh ? kCustom : kCube;
        h.transparency = static_cast<std::uint8_t>(b.transparency);
        h.collider = static_cast<std::uint8_t>(b.colliderType);
        h.missingTextures = b.missingTextures;
        h.submesh = static_cast<std::uint32_t>(std::clamp(b.submeshIndex, 0, submeshes - 1));
        // A row of such blocks among the same blocks hides every face and adds no collider.
        h.rowSkippable = h.mode == kCube && b.transparency != Transparency::semiTransparent &&
                         !(b.colliderType == ColliderType::none && input.generateColliders);
        for (std::size_t f = 0; f < 6; ++f) {
            const glm::vec2 o = b.tiles[f];
            h.uv[f] = {unit * o.x + pad, unit + unit * o.x - pad, unit * o.y + pad,
                       unit + unit * o.y - pad};
        }
    }
}

void ChunkMesher::FindBusyRows(const ChunkMeshInput& input) {
    const int s = input.side;
    const std::ptrdiff_t p = s + 2;
    const std::size_t words = (static_cast<std::size_t>(s) + 63) / 64;
    busyRows_.assign(static_cast<std::size_t>(s) * words, 0);
    const std::uint16_t* padded = input.padded.data();
    const std::size_t hotCount = hot_.size();
    for (int y = 0; y < s; ++y) {
        for (int z = 0; z < s; ++z) {
            const std::uint16_t* row = padded + PaddedIndex(0, y, z, s);
            const std::uint16_t b = row[0];
            bool idle = false;
            if (AllEqual(row, s, b)) {
                if (b == 0 || b == kUnloadedVoxel)
                    idle = true;
                else if (b < hotCount && hot_[b].rowSkippable)
                    idle = row[-1] == b && row[s] == b && AllEqual(row + p, s, b) &&
                           AllEqual(row - p, s, b) && AllEqual(row + p * p, s, b) &&
                           AllEqual(row - p * p, s, b);
            }
            if (!idle)
                busyRows_[static_cast<std::size_t>(y) * words + static_cast<std::size_t>(z) / 64] |=
                    std::uint64_t{1} << (z % 64);
        }
    }
}

void ChunkMesher::MeshVoxels(const ChunkMeshInput& input, const BlockPropsTable& /*blocks*/) {
    ChunkGeometry& g = geometry_;
    const int s = input.side;
    const std::size_t words = (static_cast<std::size_t>(s) + 63) / 64;
    const std::size_t p = static_cast<std::size_t>(s) + 2;
    const std::uint16_t* padded = input.padded.data();
    const std::size_t hotCount = hot_.size();
    const NeighbourKind* kinds = kinds_;
    const bool colliders = colliders_;

    // visible[transparency][direction] has bit k set when a face towards a neighbour of
    // NeighbourKind k is drawn.
    std::uint8_t visible[3][6];
    for (int t = 0; t < 3; ++t)
        for (int d = 0; d < 6; ++d) {
            const bool transparent = t == static_cast<int>(Transparency::transparent);
            std::uint8_t m = 0;
            if (transparent) m |= 1 << static_cast<int>(NeighbourKind::solid);
            m |= 1 << static_cast<int>(NeighbourKind::semiTransparent);
            if (!transparent) m |= 1 << static_cast<int>(NeighbourKind::transparent);
            if (input.showBorderFaces || d == static_cast<int>(Direction::up))
                m |= 1 << static_cast<int>(NeighbourKind::unloaded);
            visible[t][d] = m;
        }

    std::ptrdiff_t step[6];
    for (int i = 0; i < 6; ++i)
        step[i] = neighbourStep_[static_cast<std::size_t>(kFaceOrder[i])];

    const std::size_t perRow = static_cast<std::size_t>(s);
    const std::size_t cubeV = cubeVertices_.size();
    const std::size_t cubeT = cubeTriangles_.size();

    for (int x = 0; x < s; ++x) {
        for (int y = 0; y < s; ++y) {
            const std::uint64_t* busy = busyRows_.data() + static_cast<std::size_t>(y) * words;
            std::uint64_t any = 0;
            for (std::size_t w = 0; w < words; ++w) any |= busy[w];
            if (!any) continue;

            // Room for the worst a row of cube voxels adds; custom meshes make their own.
            g.vertices_.EnsureFree(perRow * 24);
            g.uvs_.EnsureFree(perRow * 24);
            for (auto& t : g.triangles_) t.EnsureFree(perRow * 36);
            if (colliders) {
                g.solidVertices_.EnsureFree(perRow * 24);
                g.solidTriangles_.EnsureFree(perRow * 36);
                g.noCollideVertices_.EnsureFree(perRow * cubeV);
                g.noCollideTriangles_.EnsureFree(perRow * cubeT);
            }

            const std::size_t rowBase =
                static_cast<std::size_t>(x + 1) + static_cast<std::size_t>(y + 1) * p;
            const float fx = static_cast<float>(x);
            const float fy = static_cast<float>(y);
            for (std::size_t w = 0; w < words; ++w) {
                for (std::uint64_t bits = busy[w]; bits; bits &= bits - 1) {
                    const int z = static_cast<int>(w * 64) + std::countr_zero(bits);
                    const std::uint16_t* cell =
                        padded + rowBase + static_cast<std::size_t>(z + 1) * p * p;
                    const std::uint16_t id = *cell;
                    if (id == 0 || id == kUnloadedVoxel) continue;
                    if (id >= hotCount || hot_[id].mode == kInvalid) {
                        NoteInvalid(id);
                        continue;
                    }
                    const HotBlock& b = hot_[id];
                    const glm::vec3 pos(fx, fy, static_cast<float>(z));
                    if (b.mode == kCustom) {
                        CustomBlock(id, cell, pos);
                        continue;
                    }
                    const std::uint8_t* vis = visible[b.transparency];
                    const bool solidQuads =
                        colliders && b.collider == static_cast<std::uint8_t>(ColliderType::cube);
                    PodBuffer<int>& tris = g.triangles_[b.submesh];
                    for (int i = 0; i < 6; ++i) {
                        const int dir = static_cast<int>(kFaceOrder[i]);
                        const auto kind = static_cast<int>(kinds[cell[step[i]]]);
                        if (!((vis[dir] >> kind) & 1)) continue;

                        const int f = dir;   // the facing of the same name
                        const int base = static_cast<int>(g.vertices_.size() - sectionStart_);
                        glm::vec3* v = g.vertices_.Claim(4);
                        for (int k = 0; k < 4; ++k) v[k] = pos + kRenderCorners.c[f][k];
                        if (solidQuads) {
                            const int sb = static_cast<int>(g.solidVertices_.size());
                            glm::vec3* c = g.solidVertices_.Claim(4);
                            for (int k = 0; k < 4; ++k) c[k] = pos + kColliderCorners.c[f][k];
                            int* t = g.solidTriangles_.Claim(6);
                            t[0] = sb; t[1] = sb + 1; t[2] = sb + 3;
                            t[3] = sb + 1; t[4] = sb + 2; t[5] = sb + 3;
                        }
                        if (b.missingTextures) Note(MeshDiagnosticKind::missingTextures, id);
                        const glm::vec4 r = b.uv[static_cast<std::size_t>(f)];
                        glm::vec2* u = g.uvs_.Claim(4);
                        u[0] = {r.x, r.w};
                        u[1] = {r.y, r.w};
                        u[2] = {r.y, r.z};
                        u[3] = {r.x, r.z};
                        int* t = tris.Claim(6);
                        t[0] = base; t[1] = base + 1; t[2] = base + 3;
                        t[3] = base + 1; t[4] = base + 2; t[5] = base + 3;
                        if (g.vertices_.size() - sectionStart_ > kFaceSplitLimit) Split();
                    }
                    if (colliders && b.collider == static_cast<std::uint8_t>(ColliderType::none))
                        AddCube(false, pos);
                }
            }
        }
    }
}

void ChunkMesher::CustomBlock(std::uint16_t id, const std::uint16_t* cell, glm::vec3 pos) {
    // Enclosed by solid blocks on all six sides: nothing at all, colliders included.
    // Here an unloaded neighbour counts as empty space.
    const NeighbourKind emptyKind = kinds_[0];
    bool enclosed = true;
    for (std::ptrdiff_t step : neighbourStep_) {
        NeighbourKind k = kinds_[cell[step]];
        if (k == NeighbourKind::unloaded) k = emptyKind;
        if (k != NeighbourKind::solid) {
            enclosed = false;
            break;
        }
    }
    if (enclosed) return;

    const BlockProps& props = blocks_->Get(id);
    if (!props.mesh) {
        Note(MeshDiagnosticKind::missingCustomMesh, id);
        return;
    }
    ChunkGeometry& g = geometry_;
    const std::span<const glm::vec3> verts = blocks_->CustomVertices(props);
    const std::span<const glm::vec2> uvs = blocks_->CustomUVs(props);
    const std::span<const int> indices = blocks_->CustomIndices(props);
    const std::size_t n = verts.size();
    if (g.vertices_.size() - sectionStart_ + n >= kCustomSplitLimit) Split();

    const int base = static_cast<int>(g.vertices_.size() - sectionStart_);
    g.vertices_.EnsureFree(n);
    g.uvs_.EnsureFree(n);
    glm::vec3* v = g.vertices_.Claim(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = verts[i] + pos;
    g.uvs_.Append(uvs);
    PodBuffer<int>& tris = g.triangles_[hot_[id].submesh];
    tris.EnsureFree(indices.size());
    int* t = tris.Claim(indices.size());
    for (std::size_t i = 0; i < indices.size(); ++i) t[i] = indices[i] + base;

    if (!colliders_) return;
    switch (props.colliderType) {
        case ColliderType::cube:
            AddCube(true, pos);
            break;
        case ColliderType::mesh: {
            const int sb = static_cast<int>(g.solidVertices_.size());
            g.solidVertices_.EnsureFree(n);
            glm::vec3* c = g.solidVertices_.Claim(n);
            for (std::size_t i = 0; i < n; ++i) c[i] = verts[i] + pos;
            g.solidTriangles_.EnsureFree(indices.size());
            int* st = g.solidTriangles_.Claim(indices.size());
            for (std::size_t i = 0; i < indices.size(); ++i) st[i] = indices[i] + sb;
            // Raycasts still hit the whole cell.
            AddCube(false, pos);
            break;
        }
        case ColliderType::none:
            AddCube(false, pos);
            break;
    }
}

void ChunkMesher::AddCube(bool solid, glm::vec3 pos) {
    PodBuffer<glm::vec3>& verts = solid ? geometry_.solidVertices_ : geometry_.noCollideVertices_;
    PodBuffer<int>& tris = solid ? geometry_.solidTriangles_ : geometry_.noCollideTriangles_;
    const int base = static_cast<int>(verts.size());
    verts.EnsureFree(cubeVertices_.size());
    glm::vec3* v = verts.Claim(cubeVertices_.size());
    for (std::size_t i = 0; i < cubeVertices_.size(); ++i) v[i] = cubeVertices_[i] + pos;
    tris.EnsureFree(cubeTriangles_.size());
    int* t = tris.Claim(cubeTriangles_.size());
    for (std::size_t i = 0; i < cubeTriangles_.size(); ++i) t[i] = cubeTriangles_[i] + base;
}

void ChunkMesher::Split() {
    ChunkGeometry& g = geometry_;
    g.vertexStarts_.push_back(static_cast<std::uint32_t>(g.vertices_.size()));
    for (const auto& t : g.triangles_)
        g.triangleStarts_.push_back(static_cast<std::uint32_t>(t.size()));
    sectionStart_ = g.vertices_.size();
}

void ChunkMesher::Note(MeshDiagnosticKind kind, std::uint16_t id) {
    auto& d = geometry_.diagnostics_;
    if (!d.empty() && d.back().kind == kind && d.back().id == id)
        ++d.back().count;
    else
        d.push_back({kind, id, 1});
}

void ChunkMesher::NoteInvalid(std::uint16_t id) {
    if (std::find(invalidSeen_.begin(), invalidSeen_.end(), id) != invalidSeen_.end()) return;
    invalidSeen_.push_back(id);
    geometry_.diagnostics_.push_back({MeshDiagnosticKind::invalidId, id, 1});
}

}  // namespace kv
