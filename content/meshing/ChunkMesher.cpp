#include "content/meshing/ChunkMesher.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "content/meshing/PaddedVoxels.h"
#include "content/meshing/UnitCubeMesh.h"
#include "platform/Log.h"
#include "platform/Mesh.h"

namespace kv {
namespace {

enum Mode : std::uint8_t { kInvalid, kSkip, kCube, kCustom };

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

// Faces are tried in this order for every cube voxel.
constexpr Direction kFaceOrder[6] = {Direction::forward, Direction::back, Direction::up,
                                     Direction::down,    Direction::right, Direction::left};

// The four corners of each face as 12 floats (x, y, z of corner 0, then corner 1, …), in
// the order of kFaceOrder.
struct CornerTable {
    float c[6][12];
};

constexpr CornerTable MakeCorners(bool render) {
    CornerTable t{};
    for (int i = 0; i < 6; ++i) {
        const int f = static_cast<int>(kFaceOrder[i]);
        for (int k = 0; k < 4; ++k)
            for (int a = 0; a < 3; ++a) {
                const int s = kCornerSigns[f][k][a];
                const float mag = (s == 1 || s == -1) && render ? kE : kH;
                t.c[i][k * 3 + a] = s > 0 ? mag : -mag;
            }
    }
    return t;
}

constexpr CornerTable kRenderCorners = MakeCorners(true);

// The outward axis of each face, in the order of kFaceOrder.
constexpr glm::vec3 kFaceNormals[6] = {{0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}};
constexpr CornerTable kColliderCorners = MakeCorners(false);

// Four lanes at once; the compiler maps these onto whatever vector unit the target has.
// The unaligned variants are accessed through their element type's storage, so a store
// through them can only alias floats (or ints), never the buffers' bookkeeping.
using F4 = float __attribute__((vector_size(16)));
using I4 = int __attribute__((vector_size(16)));
using F4u = float __attribute__((vector_size(16), aligned(4)));
using I4u = int __attribute__((vector_size(16), aligned(4)));
using I2 = int __attribute__((vector_size(8)));
using I2u = int __attribute__((vector_size(8), aligned(4)));

F4 LoadF4(const float* p) { return *reinterpret_cast<const F4u*>(p); }
void StoreF4(float* p, F4 v) { *reinterpret_cast<F4u*>(p) = v; }
void StoreI4(int* p, I4 v) { *reinterpret_cast<I4u*>(p) = v; }

// A face's 12 corner floats are pos + corners, read as three lanes of four.
struct Position3 {
    F4 a, b, c;   // (x, y, z, x), (y, z, x, y), (z, x, y, z)
    Position3(float x, float y, float z) : a{x, y, z, x}, b{y, z, x, y}, c{z, x, y, z} {}
    // out: four glm::vec3, 12 packed floats.
    void Write(glm::vec3* out, const float* corners) const {
        float* f = &out->x;
        StoreF4(f, a + LoadF4(corners));
        StoreF4(f + 4, b + LoadF4(corners + 4));
        StoreF4(f + 8, c + LoadF4(corners + 8));
    }
};

static_assert(sizeof(glm::vec3) == 3 * sizeof(float) && sizeof(glm::vec2) == 2 * sizeof(float));

// The two triangles (0, 1, 3) and (1, 2, 3) of successive quads, from a base that grows by
// 4 per quad: two stores and two adds each.
class QuadIndices {
public:
    explicit QuadIndices(int base)
        : head_{base, base + 1, base + 3, base + 1}, tail_{base + 2, base + 3} {}
    void Write(int* out) const {
        StoreI4(out, head_);
        *reinterpret_cast<I2u*>(out + 4) = tail_;
    }
    void Next() {
        head_ += 4;
        tail_ += 4;
    }

private:
    I4 head_;
    I2 tail_;
};

std::uint64_t Load4(const std::uint16_t* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Whether n values starting at p all equal b; four at a time. kN > 0 fixes n at compile time.
template <int kN>
bool AllEqual(const std::uint16_t* p, int runtimeN, std::uint16_t b) {
    const int n = kN ? kN : runtimeN;
    const std::uint64_t pattern = 0x0001000100010001ull * b;
    std::uint64_t diff = 0;
    int i = 0;
    for (; i + 4 <= n; i += 4) diff |= Load4(p + i) ^ pattern;
    for (; i < n; ++i) diff |= static_cast<std::uint64_t>(p[i] ^ b);
    return diff == 0;
}

// std::popcount becomes a library call on targets without a popcount instruction.
int BitCount(std::uint64_t v) {
    v = v - ((v >> 1) & 0x5555555555555555ull);
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int>((v * 0x0101010101010101ull) >> 56);
}

// What a cell is to the faces around it, one byte per cell (see ClassifyCells).
enum CellClass : std::uint8_t {
    kHidesOpaque = 1,   // a solid block: hides faces of solid and semi-transparent blocks
    kHidesClear = 2,    // a transparent block: hides faces of transparent blocks
    kUnloaded = 4,      // in a chunk that is not loaded
    kDrawsOpaque = 8,   // a cube block whose faces follow the solid/semi-transparent rule
    kDrawsClear = 16,   // a cube block whose faces follow the transparent rule
    kSpecial = 32,      // needs a visit beyond its faces: custom, no block type, no collider
};
constexpr std::uint8_t kMixedRow = 0x80;   // a row of cells of more than one class

// Eight cells per word: byte k of a little-endian load is cell k.
static_assert(std::endian::native == std::endian::little);
constexpr std::uint64_t kByteLow = 0x0101010101010101ull;

std::uint64_t Load8(const std::uint8_t* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The faces of eight cells in a row, one byte each, from their class bytes and those of
// their neighbours in face order: bit i when face kFaceOrder[i] is drawn, bit 6 when the cell
// needs a visit anyway. hideUnloaded[i] is all ones when faces towards unloaded chunks are
// not drawn in that direction.
__attribute__((always_inline)) inline std::uint64_t FaceBits(
    std::uint64_t own, const std::array<std::uint64_t, 6>& next,
    const std::array<std::uint64_t, 6>& hideUnloaded) {
    // Bit 0 of every byte: the cell draws by that rule.
    const std::uint64_t opaque = own >> 3, clear = own >> 4;
    std::uint64_t faces = ((own >> 5) & kByteLow) << 6;
#pragma GCC unroll 6
    for (std::size_t i = 0; i < 6; ++i) {
        const std::uint64_t n = next[i];
        const std::uint64_t shown =
            ((opaque & ~n) | (clear & ~(n >> 1))) & ~((n >> 2) & hideUnloaded[i]);
        faces |= (shown & kByteLow) << i;
    }
    return faces;
}

// Bit k set when byte k is not zero; every byte holds at most 7 bits.
unsigned NonZeroBytes(std::uint64_t w) {
    const std::uint64_t top = (w + 0x7F7F7F7F7F7F7F7Full) & 0x8080808080808080ull;
    return static_cast<unsigned>(((top >> 7) * 0x0102040810204080ull) >> 56);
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
        switch (input.side) {
            case 16:
                ClassifyCells<16>(input);
                FindFaces<16>(input);
                MeshVoxels<16>(input);
                break;
            case 32:
                ClassifyCells<32>(input);
                FindFaces<32>(input);
                MeshVoxels<32>(input);
                break;
            default:
                ClassifyCells<0>(input);
                FindFaces<0>(input);
                MeshVoxels<0>(input);
                break;
        }
    }
    Split();   // closes the last section
    if (input.logDiagnostics && !geometry_.diagnostics_.empty()) geometry_.LogDiagnostics();
    return geometry_;
}

void ChunkMesher::Reset(const ChunkMeshInput& input, int submeshes) {
    ChunkGeometry& g = geometry_;
    g.vertices_.clear();
    g.uvs_.clear();
    g.normals_.clear();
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
    faceCount_ = 0;
    solidCount_ = 0;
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
    // One entry per id of the table, then one that stands for every id past it.
    hot_.assign(blocks.Size() + 1, HotBlock{});
    for (std::size_t id = 0; id < blocks.Size(); ++id) {
        const BlockProps& b = blocks.Get(static_cast<std::uint16_t>(id));
        HotBlock& h = hot_[id];
        if (!b.defined) continue;   // kInvalid
        h.mode = b.customMesh ? kCustom : kCube;
        h.collider = static_cast<std::uint8_t>(b.colliderType);
        if (h.mode == kCube) {
            h.faceClass = static_cast<std::uint8_t>(b.transparency);
            h.special = b.colliderType == ColliderType::none && input.generateColliders;
        }
        h.missingTextures = b.missingTextures;
        h.submesh = static_cast<std::uint32_t>(std::clamp(b.submeshIndex, 0, submeshes - 1));
        for (std::size_t i = 0; i < 6; ++i) {
            const glm::vec2 o = b.tiles[static_cast<std::size_t>(kFaceOrder[i])];
            const float umin = unit * o.x + pad, umax = unit + unit * o.x - pad;
            const float vmin = unit * o.y + pad, vmax = unit + unit * o.y - pad;
            h.uv[i] = {umin, vmax, umax, vmax, umax, vmin, umin, vmin};
        }
    }
    // Empty space, and unloaded cells, are simply passed over.
    for (std::size_t id : {std::size_t{0}, std::size_t{kUnloadedVoxel}}) {
        if (id >= blocks.Size()) continue;
        hot_[id] = HotBlock{};
        hot_[id].mode = kSkip;
        hot_[id].special = false;
    }

    cellClass_.resize(65536);
    for (std::size_t id = 0; id < cellClass_.size(); ++id) {
        const HotBlock& h = hot_[std::min(id, blocks.Size())];
        std::uint8_t c = 0;
        switch (kinds_[id]) {
            case NeighbourKind::solid: c = kHidesOpaque; break;
            case NeighbourKind::transparent: c = kHidesClear; break;
            case NeighbourKind::unloaded: c = kUnloaded; break;
            case NeighbourKind::semiTransparent: break;
        }
        if (h.mode == kCube)
            c |= h.faceClass == static_cast<std::uint8_t>(Transparency::transparent) ? kDrawsClear
                                                                                    : kDrawsOpaque;
        if (h.special && id != kUnloadedVoxel) c |= kSpecial;
        cellClass_[id] = c;
    }
}

// The class of every padded cell the faces depend on: the chunk's rows with their two
// border cells, and the face layers of the neighbours. A row of one id, the common case, is
// looked up once and noted in rowClass_.
template <int kSide>
void ChunkMesher::ClassifyCells(const ChunkMeshInput& input) {
    const int s = kSide ? kSide : input.side;
    const std::size_t p = static_cast<std::size_t>(s) + 2;
    classes_.resize(PaddedSize(s));
    rowClass_.assign(p * p, kMixedRow);
    const std::uint16_t* padded = input.padded.data();
    const std::uint8_t* table = cellClass_.data();
    // Row (y, z) from x = from, n cells; kN > 0 fixes n at compile time.
    auto classify = [&]<int kN>(int y, int z, int from, int runtimeN) {
        const int n = kN ? kN : runtimeN;
        const std::size_t at = PaddedIndex(from, y, z, s);
        const std::uint16_t* ids = padded + at;
        std::uint8_t* out = classes_.data() + at;
        if (AllEqual<kN>(ids, n, ids[0])) {
            const std::uint8_t c = table[ids[0]];
            std::memset(out, c, static_cast<std::size_t>(n));
            rowClass_[static_cast<std::size_t>(y + 1) + static_cast<std::size_t>(z + 1) * p] = c;
        } else {
#pragma GCC unroll 8
            for (int i = 0; i < n; ++i) out[i] = table[ids[i]];
        }
    };
    for (int z = -1; z <= s; ++z)
        for (int y = -1; y <= s; ++y) {
            const bool yOut = y < 0 || y == s, zOut = z < 0 || z == s;
            if (yOut && zOut) continue;   // edge rows: never read
            if (yOut || zOut)
                classify.template operator()<kSide>(y, z, 0, s);
            else
                classify.template operator()<kSide ? kSide + 2 : 0>(y, z, -1, s + 2);
        }
}

// The faces of every voxel of the chunk into faceMasks_ (at its padded index), and the voxels
// with faces or other work, as z masks per (x, y), into visits_. Rows of one block whose
// neighbours hide all its faces are passed over whole.
template <int kSide>
void ChunkMesher::FindFaces(const ChunkMeshInput& input) {
    const int s = kSide ? kSide : input.side;
    const std::size_t su = static_cast<std::size_t>(s);
    const std::size_t words = (su + 63) / 64;
    const std::size_t p = su + 2;
    faceMasks_.resize(PaddedSize(s));
    visits_.assign(su * su * words, 0);
    const std::ptrdiff_t pp = static_cast<std::ptrdiff_t>(p);
    const std::array<std::ptrdiff_t, 6> step = {pp * pp, -pp * pp, pp, -pp, 1, -1};   // face order
    std::array<std::uint64_t, 6> hideUnloaded{};
    for (std::size_t i = 0; i < 6; ++i)
        hideUnloaded[i] = input.showBorderFaces || kFaceOrder[i] == Direction::up ? 0 : ~0ull;
    constexpr std::uint8_t draws = kDrawsOpaque | kDrawsClear | kSpecial;

    for (int z = 0; z < s; ++z)
        for (int y = 0; y < s; ++y) {
            const std::size_t row = static_cast<std::size_t>(y + 1) + static_cast<std::size_t>(z + 1) * p;
            if (const std::uint8_t c = rowClass_[row]; c != kMixedRow) {
                if (!(c & draws)) continue;
                // A mixed neighbour row has none of these bits.
                const std::uint8_t around =
                    rowClass_[row + 1] & rowClass_[row - 1] & rowClass_[row + p] & rowClass_[row - p];
                const bool opaqueHidden = !(c & kDrawsOpaque) || (c & around & kHidesOpaque);
                const bool clearHidden = !(c & kDrawsClear) || (c & around & kHidesClear);
                if (!(c & kSpecial) && opaqueHidden && clearHidden) continue;
            }
            const std::size_t at = PaddedIndex(0, y, z, s);
            const std::uint8_t* cells = classes_.data() + at;
            std::uint8_t* faces = faceMasks_.data() + at;
            const std::uint64_t zBit = std::uint64_t{1} << (z % 64);
            const std::size_t zWord = static_cast<std::size_t>(z) / 64;
            auto mark = [&](unsigned cellsWithWork, int x0) {
                for (; cellsWithWork; cellsWithWork &= cellsWithWork - 1) {
                    const auto x = static_cast<std::size_t>(x0 + std::countr_zero(cellsWithWork));
                    visits_[(x * su + static_cast<std::size_t>(y)) * words + zWord] |= zBit;
                }
            };
            int x0 = 0;
            for (; x0 + 8 <= s; x0 += 8) {
                const std::uint8_t* c = cells + x0;
                const std::uint64_t f = FaceBits(
                    Load8(c),
                    {Load8(c + step[0]), Load8(c + step[1]), Load8(c + step[2]), Load8(c + step[3]),
                     Load8(c + step[4]), Load8(c + step[5])},
                    hideUnloaded);
                std::memcpy(faces + x0, &f, sizeof f);
                mark(NonZeroBytes(f), x0);
            }
            if (x0 < s) {
                // The last cells through copies, so reads and writes stay in the row; the
                // cells past the end are class 0 and draw nothing.
                const auto n = static_cast<std::size_t>(s - x0);
                auto partial = [&](const std::uint8_t* from) {
                    std::uint64_t w = 0;
                    std::memcpy(&w, from, n);
                    return w;
                };
                std::array<std::uint64_t, 6> next;
                for (std::size_t i = 0; i < 6; ++i) next[i] = partial(cells + x0 + step[i]);
                const std::uint64_t f = FaceBits(partial(cells + x0), next, hideUnloaded);
                std::memcpy(faces + x0, &f, n);
                mark(NonZeroBytes(f), x0);
            }
        }
}

template <int kSide>
void ChunkMesher::MeshVoxels(const ChunkMeshInput& input) {
    ChunkGeometry& g = geometry_;
    const int s = kSide ? kSide : input.side;
    const std::size_t words = (static_cast<std::size_t>(s) + 63) / 64;
    const std::size_t p = static_cast<std::size_t>(s) + 2;
    const std::uint16_t* padded = input.padded.data();
    const HotBlock* hot = hot_.data();
    const std::size_t hotCount = hot_.size() - 1;   // hot[hotCount]: ids past the table
    const bool colliders = colliders_;
    const std::uint8_t* faceMasks = faceMasks_.data();
    const std::size_t perRow = static_cast<std::size_t>(s);
    const std::size_t cubeV = cubeVertices_.size();
    const std::size_t cubeT = cubeTriangles_.size();

    for (int x = 0; x < s; ++x) {
        const std::uint64_t* slab = visits_.data() + static_cast<std::size_t>(x) * perRow * words;
        std::size_t count = 0;
        for (std::size_t w = 0; w < perRow * words; ++w)
            count += static_cast<std::size_t>(BitCount(slab[w]));
        if (!count) continue;
        // Room for the worst the cube voxels of this slab add; custom meshes make their own.
        g.vertices_.EnsureFree(count * 24);
        g.uvs_.EnsureFree(count * 24);
        g.normals_.EnsureFree(count * 24);
        for (auto& t : g.triangles_) t.EnsureFree(count * 36);
        if (colliders) {
            g.solidVertices_.EnsureFree(count * 24);
            g.solidTriangles_.EnsureFree(count * 36);
            g.noCollideVertices_.EnsureFree(count * cubeV);
            g.noCollideTriangles_.EnsureFree(count * cubeT);
        }
        for (int y = 0; y < s; ++y) {
            const std::uint64_t* busy = slab + static_cast<std::size_t>(y) * words;

            const std::uint16_t* column =
                padded + static_cast<std::size_t>(x + 1) + static_cast<std::size_t>(y + 1) * p;
            const float fx = static_cast<float>(x);
            const float fy = static_cast<float>(y);
            for (std::size_t w = 0; w < words; ++w) {
                for (std::uint64_t bits = busy[w]; bits; bits &= bits - 1) {
                    const int z = static_cast<int>(w * 64) + std::countr_zero(bits);
                    const std::uint16_t* cell = column + static_cast<std::size_t>(z + 1) * p * p;
                    const std::uint16_t id = *cell;
                    const HotBlock& b = hot[id < hotCount ? id : hotCount];
                    const unsigned mask = faceMasks[cell - padded] & 63u;
                    const glm::vec3 pos(fx, fy, static_cast<float>(z));
                    if (b.mode == kCustom) {
                        CustomBlock(id, cell, pos);
                        continue;
                    }
                    if (b.mode != kCube) {
                        if (b.mode == kInvalid && id != kUnloadedVoxel) NoteInvalid(id);
                        continue;
                    }
                    if (mask) {
                        if (colliders && b.collider == static_cast<std::uint8_t>(ColliderType::cube))
                            EmitFaces<true>(id, b, mask, fx, fy, static_cast<float>(z));
                        else
                            EmitFaces<false>(id, b, mask, fx, fy, static_cast<float>(z));
                    }
                    if (colliders && b.collider == static_cast<std::uint8_t>(ColliderType::none))
                        AddCube(false, pos);
                }
            }
        }
    }
}

template <bool kSolidQuads>
__attribute__((always_inline)) inline void ChunkMesher::EmitFaces(std::uint16_t id, const HotBlock& b,
                                                                  unsigned mask, float x, float y,
                                                                  float z) {
    ChunkGeometry& g = geometry_;
    PodBuffer<int>& tris = g.triangles_[b.submesh];
    const unsigned faces = mask;
    // The list ends and counters live in locals while the faces are written: stores of ints
    // and floats could otherwise alias the members, forcing a reload after every store.
    glm::vec3* v = g.vertices_.Cursor();
    glm::vec2* uv = g.uvs_.Cursor();
    glm::vec3* nv = g.normals_.Cursor();
    int* t = tris.Cursor();
    glm::vec3* sv = g.solidVertices_.Cursor();
    int* st = g.solidTriangles_.Cursor();
    int count = faceCount_;
    QuadIndices quad(count);
    QuadIndices solidQuad(solidCount_);
    const Position3 at(x, y, z);
    for (; mask; mask &= mask - 1) {
        const int i = std::countr_zero(mask);
        at.Write(v, kRenderCorners.c[i]);
        v += 4;
        const glm::vec3 n = kFaceNormals[i];
        nv[0] = n, nv[1] = n, nv[2] = n, nv[3] = n;
        nv += 4;
        if constexpr (kSolidQuads) {
            at.Write(sv, kColliderCorners.c[i]);
            sv += 4;
            solidQuad.Write(st);
            solidQuad.Next();
            st += 6;
        }
        const float* tile = b.uv[static_cast<std::size_t>(i)].data();
        float* u = &uv->x;
        StoreF4(u, LoadF4(tile));
        StoreF4(u + 4, LoadF4(tile + 4));
        uv += 4;
        quad.Write(t);
        quad.Next();
        t += 6;
        count += 4;
        if (static_cast<std::size_t>(count) > kFaceSplitLimit) {
            g.vertices_.Commit(v);
            tris.Commit(t);
            Split();
            count = 0;
            quad = QuadIndices(0);
        }
    }
    g.vertices_.Commit(v);
    g.uvs_.Commit(uv);
    g.normals_.Commit(nv);
    tris.Commit(t);
    faceCount_ = count;
    if constexpr (kSolidQuads) {
        g.solidVertices_.Commit(sv);
        g.solidTriangles_.Commit(st);
        solidCount_ += 4 * BitCount(faces);
    }
    if (b.missingTextures)
        Note(MeshDiagnosticKind::missingTextures, id, static_cast<std::uint32_t>(BitCount(faces)));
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
    if (static_cast<std::size_t>(faceCount_) + n >= kCustomSplitLimit) Split();

    const int base = faceCount_;
    faceCount_ += static_cast<int>(n);
    g.vertices_.EnsureFree(n);
    glm::vec3* v = g.vertices_.Claim(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = verts[i] + pos;
    g.uvs_.Append(uvs);
    PodBuffer<int>& tris = g.triangles_[hot_[id].submesh];
    tris.EnsureFree(indices.size());
    int* t = tris.Claim(indices.size());
    for (std::size_t i = 0; i < indices.size(); ++i) t[i] = indices[i] + base;
    // The block's triangles use only its own vertices, in this order: summed the way the mesh
    // recomputes normals, they give the same values.
    g.normals_.EnsureFree(n);
    glm::vec3* normals = g.normals_.Claim(n);
    for (std::size_t i = 0; i < n; ++i) normals[i] = glm::vec3(0.0f);
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const auto a = static_cast<std::size_t>(indices[i]), b = static_cast<std::size_t>(indices[i + 1]),
                   c = static_cast<std::size_t>(indices[i + 2]);
        if (a >= n || b >= n || c >= n) continue;
        const glm::vec3 face = glm::cross(v[b] - v[a], v[c] - v[a]);
        normals[a] += face;
        normals[b] += face;
        normals[c] += face;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const float length = glm::length(normals[i]);
        normals[i] = length > 0.0f ? normals[i] / length : glm::vec3(0.0f);
    }

    if (!colliders_) return;
    switch (props.colliderType) {
        case ColliderType::cube:
            AddCube(true, pos);
            break;
        case ColliderType::mesh: {
            const int sb = solidCount_;
            solidCount_ += static_cast<int>(n);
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
    const int base = solid ? solidCount_ : static_cast<int>(verts.size());
    if (solid) solidCount_ += static_cast<int>(cubeVertices_.size());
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
    faceCount_ = 0;
}

void ChunkMesher::Note(MeshDiagnosticKind kind, std::uint16_t id, std::uint32_t count) {
    auto& d = geometry_.diagnostics_;
    if (!d.empty() && d.back().kind == kind && d.back().id == id)
        d.back().count += count;
    else
        d.push_back({kind, id, count});
}

void ChunkMesher::NoteInvalid(std::uint16_t id) {
    if (std::find(invalidSeen_.begin(), invalidSeen_.end(), id) != invalidSeen_.end()) return;
    invalidSeen_.push_back(id);
    geometry_.diagnostics_.push_back({MeshDiagnosticKind::invalidId, id, 1});
}

}  // namespace kv
