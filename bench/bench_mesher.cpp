// Chunk meshing of a surface chunk with a tree and of a solid underground chunk, beside a copy
// of the chunk's voxels (the memory floor) and the literal step-by-step mesher.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "content/BlockPropsTable.h"
#include "content/ChunkMesher.h"
#include "content/PaddedVoxels.h"
#include "tests/content/ReferenceMesher.h"

namespace kv {
namespace {

constexpr int kSide = 16;
constexpr std::size_t kVoxels = kSide * kSide * kSide;

enum Kind { kSurface, kSolid };

int Height(int wx, int wz) {
    return 8 + static_cast<int>(std::lround(3 * std::sin(wx * 0.31 + wz * 0.17) +
                                            2 * std::cos(wz * 0.43 - wx * 0.11)));
}

// The world around the chunk at the origin: rolling ground of id 1 under a surface layer of
// id 2, and a small tree (trunk 6, leaves 9) standing in the middle of that chunk.
std::uint16_t SurfaceVoxel(int wx, int wy, int wz) {
    const int tx = 8, tz = 8, base = Height(tx, tz);
    if (wx == tx && wz == tz && wy >= base && wy < base + 4) return 6;
    const int dy = wy - (base + 3);
    if (dy >= -1 && dy <= 1 && std::abs(wx - tx) <= 2 - (dy == 1) && std::abs(wz - tz) <= 2 - (dy == 1))
        return 9;
    const int h = Height(wx, wz);
    return wy < h - 1 ? 1 : wy == h - 1 ? 2 : 0;
}

struct ChunkSet {
    std::vector<std::uint16_t> center;
    std::array<std::vector<std::uint16_t>, 6> neighbours;
    std::array<const std::uint16_t*, 6> links{};
};

ChunkSet MakeChunks(Kind kind) {
    static constexpr int step[6][3] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    auto fill = [kind](std::vector<std::uint16_t>& v, int cx, int cy, int cz) {
        v.assign(kVoxels, 1);
        if (kind == kSolid) return;
        for (int z = 0; z < kSide; ++z)
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x)
                    v[static_cast<std::size_t>(x + y * kSide + z * kSide * kSide)] =
                        SurfaceVoxel(cx * kSide + x, cy * kSide + y, cz * kSide + z);
    };
    ChunkSet set;
    fill(set.center, 0, 0, 0);
    for (int d = 0; d < 6; ++d) {
        fill(set.neighbours[static_cast<std::size_t>(d)], step[d][0], step[d][1], step[d][2]);
        set.links[static_cast<std::size_t>(d)] = set.neighbours[static_cast<std::size_t>(d)].data();
    }
    return set;
}

struct Blocks {
    std::vector<BlockTypeInfo> types;
    std::vector<const BlockTypeInfo*> pointers;
    BlockPropsTable table;

    Blocks() : types(10) {
        types[0].VTransparency = Transparency::semiTransparent;
        types[1].VTexture = {{2, 0}};
        types[2].VCustomSides = true;
        types[2].VTexture = {{0, 0}, {2, 0}, {3, 0}};
        types[6].VCustomSides = true;
        types[6].VTexture = {{5, 1}, {5, 1}, {4, 1}};
        types[9].VTexture = {{4, 3}};
        types[9].VTransparency = Transparency::semiTransparent;
        types[9].VSubmeshIndex = 1;
        for (std::size_t i = 0; i < types.size(); ++i)
            pointers.push_back(i == 0 || i == 1 || i == 2 || i == 6 || i == 9 ? &types[i] : nullptr);
        table = BlockPropsTable(pointers);
    }
};

ChunkMeshInput Settings(const std::vector<std::uint16_t>& padded) {
    ChunkMeshInput in;
    in.side = kSide;
    in.padded = padded;
    in.showBorderFaces = false;
    in.generateColliders = true;
    in.textureUnit = 1.0f / 16;
    in.texturePadding = 0.01f;
    in.materialCount = 2;
    return in;
}

reference::World LiteralWorld(const ChunkSet& chunks, const Blocks& blocks) {
    reference::World w;
    w.side = kSide;
    w.center = chunks.center.data();
    w.neighbours = chunks.links;
    w.blocks = blocks.pointers;
    w.textureUnit = 1.0f / 16;
    w.texturePadding = 0.01f;
    w.materialCount = 2;
    return w;
}

void Report(benchmark::State& state, const ChunkGeometry& g) {
    state.counters["faces"] = static_cast<double>(g.RenderVertexCount() / 4);
    state.counters["collider_vertices"] = static_cast<double>(g.SolidColliderVertices().size());
}

template <class A, class B>
bool SameList(const A& a, const B& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

bool SameAsLiteral(const ChunkGeometry& g, const reference::Result& r) {
    if (g.SectionCount() != static_cast<int>(r.sections.size())) return false;
    for (int s = 0; s < g.SectionCount(); ++s) {
        const auto& want = r.sections[static_cast<std::size_t>(s)];
        if (!SameList(g.Vertices(s), want.vertices) || !SameList(g.UVs(s), want.uvs)) return false;
        for (int m = 0; m < g.SubMeshCount(); ++m)
            if (!SameList(g.Triangles(s, m), want.faces[static_cast<std::size_t>(m)])) return false;
    }
    return SameList(g.SolidColliderVertices(), r.solidVertices) &&
           SameList(g.SolidColliderTriangles(), r.solidFaces) &&
           SameList(g.NoCollideVertices(), r.noCollideVertices) &&
           SameList(g.NoCollideTriangles(), r.noCollideFaces);
}

void BM_Mesher_CopyVoxels(benchmark::State& state) {
    const ChunkSet chunks = MakeChunks(static_cast<Kind>(state.range(0)));
    std::vector<std::uint16_t> copy(kVoxels);
    for (auto _ : state) {
        std::memcpy(copy.data(), chunks.center.data(), kVoxels * sizeof(std::uint16_t));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}

void BM_Mesher_Pad(benchmark::State& state) {
    const ChunkSet chunks = MakeChunks(static_cast<Kind>(state.range(0)));
    std::vector<std::uint16_t> padded;
    for (auto _ : state) {
        BuildPadded(chunks.center.data(), chunks.links, kSide, padded);
        benchmark::DoNotOptimize(padded.data());
        benchmark::ClobberMemory();
    }
}

void BM_Mesher_Mesh(benchmark::State& state) {
    const ChunkSet chunks = MakeChunks(static_cast<Kind>(state.range(0)));
    const Blocks blocks;
    std::vector<std::uint16_t> padded;
    BuildPadded(chunks.center.data(), chunks.links, kSide, padded);
    const ChunkMeshInput in = Settings(padded);
    ChunkMesher mesher;
    for (auto _ : state) {
        const ChunkGeometry& g = mesher.Build(in, blocks.table);
        benchmark::DoNotOptimize(&g);
    }
    Report(state, mesher.Geometry());
}

// What a rebuild costs: the padded copy and the mesh.
void BM_Mesher_PadAndMesh(benchmark::State& state) {
    const ChunkSet chunks = MakeChunks(static_cast<Kind>(state.range(0)));
    const Blocks blocks;
    std::vector<std::uint16_t> padded;
    ChunkMesher mesher;
    for (auto _ : state) {
        BuildPadded(chunks.center.data(), chunks.links, kSide, padded);
        const ChunkGeometry& g = mesher.Build(Settings(padded), blocks.table);
        benchmark::DoNotOptimize(&g);
    }
    Report(state, mesher.Geometry());

    // The fast path must produce exactly what the literal procedure produces.
    const reference::Result literal =
        reference::LiteralMesher(LiteralWorld(chunks, blocks)).RebuildMesh();
    if (!SameAsLiteral(mesher.Geometry(), literal))
        state.SkipWithError("mesher output differs from the literal procedure");
}

void BM_Mesher_Literal(benchmark::State& state) {
    const ChunkSet chunks = MakeChunks(static_cast<Kind>(state.range(0)));
    const Blocks blocks;
    const reference::World world = LiteralWorld(chunks, blocks);
    for (auto _ : state) {
        reference::Result r = reference::LiteralMesher(world).RebuildMesh();
        benchmark::DoNotOptimize(r.sections.data());
    }
}

#define KV_MESHER_BENCH(fn)                                                              \
    BENCHMARK(fn)->Name(#fn "/surface")->Arg(kSurface)->Unit(benchmark::kMicrosecond); \
    BENCHMARK(fn)->Name(#fn "/solid")->Arg(kSolid)->Unit(benchmark::kMicrosecond)

KV_MESHER_BENCH(BM_Mesher_CopyVoxels);
KV_MESHER_BENCH(BM_Mesher_Pad);
KV_MESHER_BENCH(BM_Mesher_Mesh);
KV_MESHER_BENCH(BM_Mesher_PadAndMesh);
KV_MESHER_BENCH(BM_Mesher_Literal);

}  // namespace
}  // namespace kv
