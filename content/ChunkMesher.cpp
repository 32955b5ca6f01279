/*
 * Turns a padded cube of voxel ids into render vertices, uvs and triangles per submesh, along with
 * solid and no-collide collider meshes. Build empties the buffers, condenses the block table into
 * one hot entry per id, then narrows the work twice: FindBusyRows drops whole rows that can yield
 * nothing, and FindVisits marks the single voxels left in the busy ones. MeshVoxels walks those
 * marks and passes them on to emit faces, custom meshes or collider cubes. The passes hand results
 * on through member tables, so their order is fixed and one mesher can run only one Build at a
 * time.
 */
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

// How MeshVoxels treats an id: kInvalid is reported, kSkip is passed over, kCube gets its faces
// from the neighbour mask, and kCustom copies a mesh of its own.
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

// The four corners of a face as 12 floats (x, y, z of corner 0, then corner 1, …).
struct CornerTable {
    float c[6][12];
};

// With render false all magnitudes are 0.5, so collider quads meet exactly at cell borders. With
// render true only the ±1 signs grow: corner 0 of the up face, (-1, 2, 1), becomes (-0.5001, 0.5,
// 0.5001), which widens the quad without moving its plane.
constexpr CornerTable MakeCorners(bool render) {
    CornerTable t{};
    for (int f = 0; f < 6; ++f)
        for (int k = 0; k < 4; ++k)
            for (int a = 0; a < 3; ++a) {
                const int s = kCornerSigns[f][k][a];
                const float mag = (s == 1 || s == -1) && render ? kE : kH;
                t.c[f][k * 3 + a] = s > 0 ? mag : -mag;
            }
    return t;
}

constexpr CornerTable kRenderCorners = MakeCorners(true);
constexpr CornerTable kColliderCorners = MakeCorners(false);

// Faces are tried in this order for every cube voxel.
constexpr Direction kFaceOrder[6] = {Direction::forward, Direction::back, Direction::up,
                                     Direction::down,    Direction::right, Direction::left};

// Four lanes at once; the compiler maps these onto whatever vector unit the target has.
// The unaligned variants are accessed through their element type's storage, so a store
// through them can only alias floats (or ints), never the buffers' bookkeeping.
using F4 = float __attribute__((vector_size(16)));
using I4 = int __attribute__((vector_size(16)));
using F4u = float __attribute__((vector_size(16), aligned(4)));
using I4u = int __attribute__((vector_size(16), aligned(4)));

F4 LoadF4(const float* p) { return *reinterpret_cast<const F4u*>(p); }
void StoreF4(float* p, F4 v) { *reinterpret_cast<F4u*>(p) = v; }
void StoreI4(int* p, I4 v) { *reinterpret_cast<I4u*>(p) = v; }

// A face's 12 corner floats are pos + corners, read as three lanes of four.
struct Position3 {
    F4 a, b, c;   // (x, y, z, x), (y, z, x, y), (z, x, y, z)
    // The lanes repeat x, y, z across the 12 floats: float 3 is the x of corner 1, so it is the
    // last lane of a, and float 4 is its y, the first lane of b.
    Position3(float x, float y, float z) : a{x, y, z, x}, b{y, z, x, y}, c{z, x, y, z} {}
    // out: four glm::vec3, 12 packed floats.
    void Write(glm::vec3* out, const float* corners) const {
        float* f = &out->x;
        StoreF4(f, a + LoadF4(corners));
        StoreF4(f + 4, b + LoadF4(corners + 4));
        StoreF4(f + 8, c + LoadF4(corners + 8));
    }
};

// Write treats four vec3 as 12 packed floats and EmitFaces treats four vec2 as 8, so padding in
// either type would break both.
static_assert(sizeof(glm::vec3) == 3 * sizeof(float) && sizeof(glm::vec2) == 2 * sizeof(float));

// The two triangles of a quad: (0, 1, 3) and (1, 2, 3) from base.
void WriteQuadTriangles(int* out, int base) {
    StoreI4(out, I4{base, base + 1, base + 3, base + 1});
    out[4] = base + 2;
    out[5] = base + 3;
}

// memcpy allows any alignment, which the one-voxel shifts in FindVisits need. On a little-endian
// target lane 0 is p[0], and FindVisits relies on that when it turns a lane number into an x
// offset.
std::uint64_t Load4(const std::uint16_t* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Whether n values starting at p all equal b; four at a time. kN > 0 fixes n at compile time.
template <int kN>
bool AllEqual(const std::uint16_t* p, int runtimeN, std::uint16_t b) {
    const int n = kN ? kN : runtimeN;
    // The multiplication copies b into all four lanes: 5 becomes 0x0005000500050005. XOR with it
    // leaves a lane at zero only where the value equals b.
    const std::uint64_t pattern = 0x0001000100010001ull * b;
    std::uint64_t diff = 0;
    int i = 0;
    for (; i + 4 <= n; i += 4) diff |= Load4(p + i) ^ pattern;
    for (; i < n; ++i) diff |= static_cast<std::uint64_t>(p[i] ^ b);
    return diff == 0;
}

// Whether the rows beside, above, below, in front of and behind a row of n values (the six
// face neighbours of every voxel in it) all equal b.
template <int kN>
bool NeighboursEqual(const std::uint16_t* row, int runtimeN, std::uint16_t b) {
    const int n = kN ? kN : runtimeN;
    // Steps to the next row in y and in z. The row must start at x = 0 of a row inside the chunk,
    // so that row[-1], row[n] and the rows p2 away still lie in the padded cube.
    const std::ptrdiff_t p = n + 2, p2 = p * p;
    const std::uint64_t pattern = 0x0001000100010001ull * b;
    std::uint64_t diff = static_cast<std::uint64_t>((row[-1] ^ b) | (row[n] ^ b));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const std::uint16_t* c = row + i;
        diff |= (Load4(c + p) ^ pattern) | (Load4(c - p) ^ pattern) | (Load4(c + p2) ^ pattern) |
                (Load4(c - p2) ^ pattern);
    }
    for (; i < n; ++i)
        diff |= static_cast<std::uint64_t>((row[i + p] ^ b) | (row[i - p] ^ b) |
                                           (row[i + p2] ^ b) | (row[i - p2] ^ b));
    return diff == 0;
}

// Four 16-bit lanes per word: which lanes are not zero (the top bit of each such lane).
constexpr std::uint64_t kLaneLow = 0x7FFF7FFF7FFF7FFFull;
constexpr std::uint64_t kLaneTop = 0x8000800080008000ull;

// Adding 0x7FFF to the low 15 bits carries into the lane's top bit if one of them is set, and OR
// with v covers the top bit itself. Masking first keeps a carry from reaching the next lane. Lanes
// holding 0, 1 and 0x8000 give 0, 0x8000 and 0x8000.
std::uint64_t NonZeroLanes(std::uint64_t v) { return (((v & kLaneLow) + kLaneLow) | v) & kLaneTop; }

// The top bits of the four lanes as bits 0 … 3.
unsigned LaneBits(std::uint64_t top) {
    // After the shift the flags sit at bits 0, 16, 32 and 48. The four factors move them to bits
    // 48, 49, 50 and 51 (16 + 33 = 49, for example), and the remaining products land on separate
    // lower bits or overflow, so no carry disturbs the result.
    constexpr std::uint64_t gather = (1ull << 48) | (1ull << 33) | (1ull << 18) | (1ull << 3);
    return static_cast<unsigned>((((top >> 15) * gather) >> 48) & 0xF);
}

}  // namespace

// The result refers to a member that the next Build overwrites, so a caller must be done with it,
// or have copied it, by then.
const ChunkGeometry& ChunkMesher::Build(const ChunkMeshInput& input,
                                        const BlockPropsTable& blocks) {
    const int submeshes = std::max(input.materialCount, 1);
    Reset(input, submeshes);
    // A size mismatch still goes through Reset and the closing Split, so the caller gets one empty
    // section and not the previous chunk's geometry.
    if (input.side < 1 || input.padded.size() != PaddedSize(input.side)) {
        Log::Error("Kavelt: ChunkMesher: " + std::to_string(input.padded.size()) +
                   " padded voxels do not fit side length " + std::to_string(input.side) +
                   "; nothing is built.");
    } else {
        PrepareBlocks(input, blocks, submeshes);
        // Sides 16 and 32 are passed as template arguments, which makes the loop bounds constants.
        // An argument of 0 means the side is read from the input.
        switch (input.side) {
            case 16:
                FindBusyRows<16>(input);
                FindVisits<16>(input);
                MeshVoxels<16>(input);
                break;
            case 32:
                FindBusyRows<32>(input);
                FindVisits<32>(input);
                MeshVoxels<32>(input);
                break;
            default:
                FindBusyRows<0>(input);
                FindVisits<0>(input);
                MeshVoxels<0>(input);
                break;
        }
    }
    Split();   // closes the last section
    if (!geometry_.diagnostics_.empty()) geometry_.LogDiagnostics();
    return geometry_;
}

// Clearing the buffers keeps their storage for the next chunk. The start tables receive the zeros
// of the first section here, because Split appends only where a section ends, which is also where
// the next one starts. With two submeshes, triangleStarts_ is 0, 0 and reads 0, 0, 12, 6 after a
// section of 12 and 6 indices.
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
    faceCount_ = 0;
    solidCount_ = 0;
    colliders_ = input.generateColliders;
}

void ChunkMesher::PrepareBlocks(const ChunkMeshInput& input, const BlockPropsTable& blocks,
                                int submeshes) {
    // These are set on each call, even when hot_ is kept below. They refer to the caller's table,
    // which has to stay alive and unchanged during the build.
    blocks_ = &blocks;
    kinds_ = blocks.Kinds();

    const Mesh& cube = input.cube ? *input.cube : UnitCubeMesh();
    cubeVertices_.assign(cube.GetVertices().begin(), cube.GetVertices().end());
    // AddCube works with a single index list, so the cube's submeshes are joined into one.
    cubeTriangles_.clear();
    for (int s = 0; s < cube.SubMeshCount(); ++s)
        cubeTriangles_.insert(cubeTriangles_.end(), cube.GetTriangles(s).begin(),
                              cube.GetTriangles(s).end());

    // Index offsets inside the padded cube: x moves by 1, y by side + 2 and z by its square. For
    // side 16 that is 1, 18 and 324.
    const std::ptrdiff_t p = input.side + 2;
    neighbourStep_ = {p, -p, 1, -1, p * p, -p * p};

    // hot_ is derived from these five values alone, so it is reused from chunk to chunk while they
    // stay the same. Another input used in the loop below must also join this test, or a stale
    // table would be kept.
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
            // A cube block without a collider adds a no-collide cube even when all its faces are
            // hidden, so an empty face mask must not drop it.
            h.special = b.colliderType == ColliderType::none && input.generateColliders;
        }
        h.missingTextures = b.missingTextures;
        // An index outside the range goes to the nearest submesh, so it can address g.triangles_
        // directly: 5 with three submeshes becomes 2.
        h.submesh = static_cast<std::uint32_t>(std::clamp(b.submeshIndex, 0, submeshes - 1));
        // A row of such blocks among the same blocks hides every face and adds no collider.
        h.rowSkippable = h.mode == kCube && b.transparency != Transparency::semiTransparent &&
                         !(b.colliderType == ColliderType::none && input.generateColliders);
        for (std::size_t f = 0; f < 6; ++f) {
            // The tile rectangle, drawn in by pad on all sides. With unit 0.125, padding 0.01 and
            // tile (1, 2), pad is 0.00125, u runs from 0.12625 to 0.24875 and v from 0.25125 to
            // 0.37375. The corner order matches kCornerSigns, where corners 0 and 1 of a side face
            // form its top edge, hence vmax first.
            const glm::vec2 o = b.tiles[f];
            const float umin = unit * o.x + pad, umax = unit + unit * o.x - pad;
            const float vmin = unit * o.y + pad, vmax = unit + unit * o.y - pad;
            h.uv[f] = {umin, vmax, umax, vmax, umax, vmin, umin, vmin};
        }
    }
    // Empty space, and unloaded cells, are simply passed over.
    for (std::size_t id : {std::size_t{0}, std::size_t{kUnloadedVoxel}}) {
        // An id past the table has no entry of its own, and the last entry must keep standing for
        // unknown ids.
        if (id >= blocks.Size()) continue;
        hot_[id] = HotBlock{};
        hot_[id].mode = kSkip;
        hot_[id].special = false;
    }
}

template <int kSide>
void ChunkMesher::FindBusyRows(const ChunkMeshInput& input) {
    const int s = kSide ? kSide : input.side;
    const std::size_t words = (static_cast<std::size_t>(s) + 63) / 64;
    // One bit per row along x: bit z % 64 of word z / 64 within the words of y. Sides up to 64
    // need one word per y, side 65 needs two.
    busyRows_.assign(static_cast<std::size_t>(s) * words, 0);
    const std::uint16_t* padded = input.padded.data();
    const std::size_t hotCount = hot_.size() - 1;
    for (int y = 0; y < s; ++y) {
        for (int z = 0; z < s; ++z) {
            const std::uint16_t* row = padded + PaddedIndex(0, y, z, s);
            const std::uint16_t b = row[0];
            bool idle = false;
            // A uniform row is idle if it is empty or unloaded, or if its block is skippable and
            // the rows around it and the two end cells hold the same id. In other cases the row
            // stays busy and FindVisits looks at its voxels.
            if (AllEqual<kSide>(row, s, b)) {
                if (b == 0 || b == kUnloadedVoxel)
                    idle = true;
                else if (b < hotCount && hot_[b].rowSkippable)
                    idle = NeighboursEqual<kSide>(row, s, b);
            }
            if (!idle)
                busyRows_[static_cast<std::size_t>(y) * words + static_cast<std::size_t>(z) / 64] |=
                    std::uint64_t{1} << (z % 64);
        }
    }
}

// Within busy rows, the voxels worth a look: not empty, and not the same skippable block as
// all six neighbours. Compared four voxels at a time on the raw ids.
template <int kSide>
void ChunkMesher::FindVisits(const ChunkMeshInput& input) {
    const int s = kSide ? kSide : input.side;
    const std::size_t su = static_cast<std::size_t>(s);
    const std::size_t words = (su + 63) / 64;
    const std::ptrdiff_t p = s + 2, p2 = p * p;
    // The scan runs along x, but the marks are stored by x, then y, with z as the bit. MeshVoxels
    // can therefore take one x slab at a time and emit voxels in x, y, z order.
    visits_.assign(su * su * words, 0);
    const std::uint16_t* padded = input.padded.data();
    const HotBlock* hot = hot_.data();
    const std::size_t hotCount = hot_.size() - 1;
    // Ids past the table do not count as skippable, so they are marked even when surrounded by
    // their own kind.
    auto skippable = [&](std::uint16_t id) { return id < hotCount && hot[id].rowSkippable; };

    for (int y = 0; y < s; ++y) {
        const std::uint64_t* busy = busyRows_.data() + static_cast<std::size_t>(y) * words;
        for (std::size_t w = 0; w < words; ++w) {
            // countr_zero finds the lowest set bit and bits & (bits - 1) clears it, so z rises and
            // idle rows cost nothing.
            for (std::uint64_t bits = busy[w]; bits; bits &= bits - 1) {
                const int z = static_cast<int>(w * 64) + std::countr_zero(bits);
                const std::uint16_t* row = padded + PaddedIndex(0, y, z, s);
                const std::uint64_t zBit = std::uint64_t{1} << (z % 64);
                const std::size_t zWord = static_cast<std::size_t>(z) / 64;
                auto mark = [&](unsigned lanes, int x0) {
                    for (; lanes; lanes &= lanes - 1) {
                        const auto x = static_cast<std::size_t>(x0 + std::countr_zero(lanes));
                        visits_[(x * su + static_cast<std::size_t>(y)) * words + zWord] |= zBit;
                    }
                };
                int x0 = 0;
                for (; x0 + 4 <= s; x0 += 4) {
                    const std::uint16_t* c = row + x0;
                    const std::uint64_t v = Load4(c);
                    // A lane ends up set if its voxel differs from at least one of the six
                    // neighbours. Shifting the load by one gives the neighbours in x, and the
                    // border cells keep c - 1 and c + 1 inside the padded row at both ends.
                    const std::uint64_t differs =
                        NonZeroLanes((v ^ Load4(c - 1)) | (v ^ Load4(c + 1)) | (v ^ Load4(c + p)) |
                                     (v ^ Load4(c - p)) | (v ^ Load4(c + p2)) | (v ^ Load4(c - p2)));
                    // Drops lanes that are 0 or 0xFFFF. This agrees with the test in the loop for
                    // leftover voxels as long as kUnloadedVoxel is 0xFFFF.
                    const std::uint64_t live = NonZeroLanes(v) & NonZeroLanes(~v);
                    unsigned visit = LaneBits(differs & live);
                    // Same as every neighbour: only blocks that show faces among their own
                    // kind, or need more than faces, still count.
                    for (unsigned same = LaneBits(~differs & live); same; same &= same - 1) {
                        const int lane = std::countr_zero(same);
                        if (!skippable(c[lane])) visit |= 1u << lane;
                    }
                    mark(visit, x0);
                }
                // Handles what is left when the side is not a multiple of four: for side 18 these
                // are x = 16 and 17. The rule is the same as for the four lanes above.
                for (; x0 < s; ++x0) {
                    const std::uint16_t* c = row + x0;
                    const std::uint16_t v = *c;
                    if (v == 0 || v == kUnloadedVoxel) continue;
                    const bool same = c[-1] == v && c[1] == v && c[p] == v && c[-p] == v &&
                                      c[p2] == v && c[-p2] == v;
                    if (!same || !skippable(v)) mark(1u, x0);
                }
            }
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
    const NeighbourKind* kinds = kinds_;
    const bool colliders = colliders_;

    // faces[transparency][kind]: bit i set when face kFaceOrder[i] of a block of that
    // transparency is drawn towards a neighbour of that NeighbourKind.
    std::uint8_t faces[4][4] = {};   // class 3 draws nothing
    // Works out the visibility rules once, so that the voxel loop only looks them up. Towards
    // unloaded cells without showBorderFaces only the up face is drawn, which is bit 2, so the
    // entry is 4. A transparent block draws all six faces (63) towards a solid neighbour and none
    // towards a transparent one.
    for (int t = 0; t < 3; ++t)
        for (int k = 0; k < 4; ++k) {
            std::uint8_t m = 0;
            for (int i = 0; i < 6; ++i) {
                bool shown;
                if (k == static_cast<int>(NeighbourKind::unloaded))
                    shown = input.showBorderFaces || kFaceOrder[i] == Direction::up;
                else if (t == static_cast<int>(Transparency::transparent))
                    shown = k != static_cast<int>(NeighbourKind::transparent);
                else
                    shown = k != static_cast<int>(NeighbourKind::solid);
                if (shown) m |= static_cast<std::uint8_t>(1 << i);
            }
            faces[t][k] = m;
        }

    const std::ptrdiff_t stepZ = static_cast<std::ptrdiff_t>(p * p);
    const std::ptrdiff_t stepY = static_cast<std::ptrdiff_t>(p);
    const std::size_t perRow = static_cast<std::size_t>(s);
    const std::size_t cubeV = cubeVertices_.size();
    const std::size_t cubeT = cubeTriangles_.size();

    for (int x = 0; x < s; ++x) {
        // The marks of one x: side rows of words, one row per y.
        const std::uint64_t* slab = visits_.data() + static_cast<std::size_t>(x) * perRow * words;
        std::size_t count = 0;
        for (std::size_t w = 0; w < perRow * words; ++w)
            count += static_cast<std::size_t>(std::popcount(slab[w]));
        if (!count) continue;
        // Room for the worst the cube voxels of this slab add; custom meshes make their own.
        g.vertices_.EnsureFree(count * 24);
        g.uvs_.EnsureFree(count * 24);
        for (auto& t : g.triangles_) t.EnsureFree(count * 36);
        if (colliders) {
            g.solidVertices_.EnsureFree(count * 24);
            g.solidTriangles_.EnsureFree(count * 36);
            g.noCollideVertices_.EnsureFree(count * cubeV);
            g.noCollideTriangles_.EnsureFree(count * cubeT);
        }
        for (int y = 0; y < s; ++y) {
            const std::uint64_t* busy = slab + static_cast<std::size_t>(y) * words;

            // Points at the border cell z = -1 of this x and y, which is why the loop below adds z
            // + 1 layers.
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
                    // All six tests without branches; most voxels show nothing, and empty
                    // space, custom and invalid blocks have a class that shows no face.
                    const std::uint8_t* shown = faces[b.faceClass];
                    // Each lookup gives the six-bit entry for one neighbour's kind, and the AND
                    // keeps only the bit of the face towards that neighbour. The bits must
                    // therefore follow kFaceOrder: forward, back, up, down, right, left. If only
                    // the cells above and to the right call for a face, the mask is 4 + 16 = 20.
                    const unsigned mask = (shown[static_cast<int>(kinds[cell[stepZ]])] & 1u) |
                                          (shown[static_cast<int>(kinds[cell[-stepZ]])] & 2u) |
                                          (shown[static_cast<int>(kinds[cell[stepY]])] & 4u) |
                                          (shown[static_cast<int>(kinds[cell[-stepY]])] & 8u) |
                                          (shown[static_cast<int>(kinds[cell[1]])] & 16u) |
                                          (shown[static_cast<int>(kinds[cell[-1]])] & 32u);
                    // special keeps blocks that have work to do without a visible face, such as a
                    // cube that only adds its no-collide cell.
                    if (!(mask | static_cast<unsigned>(b.special))) continue;
                    const glm::vec3 pos(fx, fy, static_cast<float>(z));
                    if (b.mode == kCustom) {
                        CustomBlock(id, cell, pos);
                        continue;
                    }
                    if (b.mode != kCube) {
                        // kUnloadedVoxel can lie past the table and then shares the entry for
                        // unknown ids, so it is excluded from the report.
                        if (b.mode == kInvalid && id != kUnloadedVoxel) NoteInvalid(id);
                        continue;
                    }
                    if (mask) EmitFaces(id, b, mask, fx, fy, static_cast<float>(z));
                    // Added once per voxel as a whole cube, however many faces are shown.
                    if (colliders && b.collider == static_cast<std::uint8_t>(ColliderType::none))
                        AddCube(false, pos);
                }
            }
        }
    }
}

// Emits one quad per set bit of mask, and for cube colliders a matching solid quad, so hidden
// faces have no collider either. Claim does not make room, so before the call the buffers need
// free space for 4 vertices, 4 uvs and 6 indices per set bit.
inline void ChunkMesher::EmitFaces(std::uint16_t id, const HotBlock& b, unsigned mask, float x, float y,
                            float z) {
    ChunkGeometry& g = geometry_;
    const bool solidQuads =
        colliders_ && b.collider == static_cast<std::uint8_t>(ColliderType::cube);
    PodBuffer<int>& tris = g.triangles_[b.submesh];
    const Position3 at(x, y, z);
    for (; mask; mask &= mask - 1) {
        const auto f = static_cast<std::size_t>(kFaceOrder[std::countr_zero(mask)]);
        // Indices count from the start of the current section. base has to be read inside the
        // loop, because a Split after the previous quad sets faceCount_ back to zero.
        const int base = faceCount_;
        faceCount_ += 4;
        at.Write(g.vertices_.Claim(4), kRenderCorners.c[f]);
        if (solidQuads) {
            at.Write(g.solidVertices_.Claim(4), kColliderCorners.c[f]);
            WriteQuadTriangles(g.solidTriangles_.Claim(6), solidCount_);
            solidCount_ += 4;
        }
        // Runs once per emitted face, so the count in the diagnostic is a number of faces, not of
        // voxels.
        if (b.missingTextures) Note(MeshDiagnosticKind::missingTextures, id);
        float* uv = &g.uvs_.Claim(4)->x;
        StoreF4(uv, LoadF4(b.uv[f].data()));
        StoreF4(uv + 4, LoadF4(b.uv[f].data() + 4));
        WriteQuadTriangles(tris.Claim(6), base);
        // The check follows a finished quad, so a quad is not cut, though one voxel's faces may
        // fall into two sections. Solid collider indices run on, as Split leaves solidCount_
        // alone.
        if (static_cast<std::size_t>(faceCount_) > kFaceSplitLimit) Split();
    }
}

void ChunkMesher::CustomBlock(std::uint16_t id, const std::uint16_t* cell, glm::vec3 pos) {
    // Enclosed by solid blocks on all six sides: nothing at all, colliders included.
    // Here an unloaded neighbour counts as empty space.
    const NeighbourKind emptyKind = kinds_[0];
    bool enclosed = true;
    // One neighbour that is not solid is enough to keep the block. Its mesh is then added whole,
    // without leaving out single faces.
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
    // Splitting before the mesh is added keeps all its vertices in one section, which its indices
    // need because they share one base.
    if (static_cast<std::size_t>(faceCount_) + n >= kCustomSplitLimit) Split();

    const int base = faceCount_;
    faceCount_ += static_cast<int>(n);
    g.vertices_.EnsureFree(n);
    glm::vec3* v = g.vertices_.Claim(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = verts[i] + pos;
    // Vertices and uvs are parallel lists, so uvs needs as many entries as verts to keep later
    // blocks aligned.
    g.uvs_.Append(uvs);
    PodBuffer<int>& tris = g.triangles_[hot_[id].submesh];
    tris.EnsureFree(indices.size());
    int* t = tris.Claim(indices.size());
    // The stored indices count from the mesh's own first vertex; adding base moves them to its
    // place in the section.
    for (std::size_t i = 0; i < indices.size(); ++i) t[i] = indices[i] + base;

    if (!colliders_) return;
    switch (props.colliderType) {
        // Unlike a cube voxel, which gets solid quads only for its shown faces, a custom block
        // gets the full cube here.
        case ColliderType::cube:
            AddCube(true, pos);
            break;
        case ColliderType::mesh: {
            // The collider gets its own copy of the mesh, with indices based on solidCount_, since
            // the solid list is not divided into sections.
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
    // base must be taken before Claim changes the size. The solid list is also filled by EmitFaces
    // and CustomBlock, which keep solidCount_ in step with it; the no-collide list is filled only
    // here, so its size serves as the count.
    const int base = solid ? solidCount_ : static_cast<int>(verts.size());
    if (solid) solidCount_ += static_cast<int>(cubeVertices_.size());
    verts.EnsureFree(cubeVertices_.size());
    glm::vec3* v = verts.Claim(cubeVertices_.size());
    for (std::size_t i = 0; i < cubeVertices_.size(); ++i) v[i] = cubeVertices_[i] + pos;
    tris.EnsureFree(cubeTriangles_.size());
    int* t = tris.Claim(cubeTriangles_.size());
    for (std::size_t i = 0; i < cubeTriangles_.size(); ++i) t[i] = cubeTriangles_[i] + base;
}

// Ends the current section by recording how far the vertex list and the submesh index lists have
// grown. The data stays in shared buffers, and only the index base starts again at zero. Build
// calls this once at the end, so even an empty chunk has one section.
void ChunkMesher::Split() {
    ChunkGeometry& g = geometry_;
    g.vertexStarts_.push_back(static_cast<std::uint32_t>(g.vertices_.size()));
    for (const auto& t : g.triangles_)
        g.triangleStarts_.push_back(static_cast<std::uint32_t>(t.size()));
    faceCount_ = 0;
}

// Merges only with the latest entry, which keeps it cheap for long runs. For one kind, ids 5, 5,
// 7, 5 give three entries with counts 2, 1 and 1.
void ChunkMesher::Note(MeshDiagnosticKind kind, std::uint16_t id) {
    auto& d = geometry_.diagnostics_;
    if (!d.empty() && d.back().kind == kind && d.back().id == id)
        ++d.back().count;
    else
        d.push_back({kind, id, 1});
}

// Reports an id once per build, however often it occurs, so the count stays 1. Reset empties
// invalidSeen_ for the next chunk.
void ChunkMesher::NoteInvalid(std::uint16_t id) {
    if (std::find(invalidSeen_.begin(), invalidSeen_.end(), id) != invalidSeen_.end()) return;
    invalidSeen_.push_back(id);
    geometry_.diagnostics_.push_back({MeshDiagnosticKind::invalidId, id, 1});
}

}  // namespace kv
