// Chunk meshing of a surface chunk with a tree and of a solid underground chunk, beside a copy
// of the chunk's voxels (the memory floor) and the reference step-by-step mesher: first on bare
// voxel arrays, then on real chunks linked to their six neighbours, where the component's path
// (padded copy + mesher) runs beside the reference procedure reading through Chunk::GetVoxel and
// Engine::GetVoxelType.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "tests/support/VoxelStatics.h"
#include "content/meshing/BlockPropsTable.h"
#include "content/meshing/BlockTable.h"
#include "content/storage/ChunkDataFiles.h"
#include "content/meshing/ChunkExtension.h"
#include "content/meshing/ChunkMeshCreator.h"
#include "content/meshing/ChunkMesher.h"
#include "content/meshing/PaddedVoxels.h"
#include "content/terrain/TerrainGenerator.h"
#include "core/Chunk.h"
#include "core/ChunkManager.h"
#include "core/Engine.h"
#include "core/Voxel.h"
#include "platform/physics/MeshCollider.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "tests/content/meshing/ReferenceChunkMesher.h"
#include "tests/content/meshing/ReferenceMesher.h"

namespace kv {
namespace {

constexpr int kSide = 16;
// 16 * 16 * 16 = 4096 voxels, stored with x running fastest, then y, then z.
constexpr std::size_t kVoxels = kSide * kSide * kSide;

// The values travel as the benchmark's integer argument and are cast back from state.range(0).
enum Kind { kSurface, kSolid };

// Gives the y of the first empty voxel above the ground. The waves add at most 3 + 2, so the
// result stays within 3 to 13 and the surface lies inside the chunk layer at y 0 to 15. Height(0,
// 0) is 8 + 2 = 10.
int Height(int wx, int wz) {
    return 8 + static_cast<int>(std::lround(3 * std::sin(wx * 0.31 + wz * 0.17) +
                                            2 * std::cos(wz * 0.43 - wx * 0.11)));
}

// The world around the chunk at the origin: rolling ground of id 1 under a surface layer of
// id 2, and a small tree (trunk 6, leaves 9) standing in the middle of that chunk.
std::uint16_t SurfaceVoxel(int wx, int wy, int wz) {
    // Height(8, 8) is 4, so the trunk takes y 4 to 7 and the leaves y 6 to 8. The leaves reach x
    // and z 6 to 10, which keeps the whole tree inside the centre chunk. The trunk test comes
    // first, so the trunk runs up through the two lower leaf layers.
    const int tx = 8, tz = 8, base = Height(tx, tz);
    if (wx == tx && wz == tz && wy >= base && wy < base + 4) return 6;
    const int dy = wy - (base + 3);
    // The comparison counts as 1 on the top layer and shrinks the reach there: 5 by 5 leaves at dy
    // -1 and 0, 3 by 3 at dy 1. This test precedes the ground test, so leaves win where the two
    // overlap.
    if (dy >= -1 && dy <= 1 && std::abs(wx - tx) <= 2 - (dy == 1) && std::abs(wz - tz) <= 2 - (dy == 1))
        return 9;
    const int h = Height(wx, wz);
    // With h = 10, y 0 to 8 give id 1, y 9 gives id 2 and y 10 upward gives 0.
    return wy < h - 1 ? 1 : wy == h - 1 ? 2 : 0;
}

// The links point into the buffers of neighbours. Moving a set keeps them valid because the
// vectors keep their storage, but a copy's links would still point at the original's voxels.
struct ChunkSet {
    std::vector<std::uint16_t> center;
    std::array<std::vector<std::uint16_t>, 6> neighbours;
    std::array<const std::uint16_t*, 6> links{};
};

ChunkSet MakeChunks(Kind kind) {
    // The order is +y, -y, +x, -x, +z, -z. The position in this list is the direction index in
    // both neighbours and links, so changing it here alone would put voxels on the wrong side of
    // the chunk.
    static constexpr int step[6][3] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    auto fill = [kind](std::vector<std::uint16_t>& v, int cx, int cy, int cz) {
        // Sizes the buffer and fills it with id 1, which is already the finished solid chunk.
        // Since the neighbours are filled the same way, no voxel of a solid centre touches a
        // different id.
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
        // Taken only after fill, because assign allocates the buffer this pointer refers to.
        set.links[static_cast<std::size_t>(d)] = set.neighbours[static_cast<std::size_t>(d)].data();
    }
    return set;
}

// The block types behind the ids that the generated chunks use. The entries of pointers refer to
// elements of types, so types must not be resized once they are collected.
struct Blocks {
    std::vector<BlockTypeInfo> types;
    std::vector<const BlockTypeInfo*> pointers;
    BlockPropsTable table;

    // Ten entries, so that the highest id in use, 9, is a valid index.
    Blocks() : types(10) {
        types[0].VTransparency = Transparency::semiTransparent;
        types[1].VTexture = {{2, 0}};
        types[2].VCustomSides = true;
        types[2].VTexture = {{0, 0}, {2, 0}, {3, 0}};
        types[6].VCustomSides = true;
        types[6].VTexture = {{5, 1}, {5, 1}, {4, 1}};
        types[9].VTexture = {{4, 3}};
        types[9].VTransparency = Transparency::semiTransparent;
        // Leaves go to the second submesh, which is why the mesher settings and the chunk
        // templates provide two materials.
        types[9].VSubmeshIndex = 1;
        // Ids 3, 4, 5, 7 and 8 have no block and get null, which keeps each position equal to its
        // id.
        for (std::size_t i = 0; i < types.size(); ++i)
            pointers.push_back(i == 0 || i == 1 || i == 2 || i == 6 || i == 9 ? &types[i] : nullptr);
        table = BlockPropsTable(pointers);
    }
};

// Side, texture unit, padding and material count must equal those in ReferenceWorld; otherwise the
// exact comparison after BM_Mesher_PadAndMesh would fail for reasons unrelated to meshing.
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

// The world borrows its voxels and block types through raw pointers, so chunks and blocks must
// both outlive it.
reference::World ReferenceWorld(const ChunkSet& chunks, const Blocks& blocks) {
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
    // Each face is a quad with four vertices of its own, so 24 vertices count as 6 faces.
    state.counters["faces"] = static_cast<double>(g.RenderVertexCount() / 4);
    state.counters["collider_vertices"] = static_cast<double>(g.SolidColliderVertices().size());
}

template <class A, class B>
bool SameList(const A& a, const B& b) {
    // With both end iterators given, lists of different lengths are unequal, so a matching prefix
    // is not enough. Elements are compared with ==, without any tolerance for floats.
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// Equality covers order as well as content: the same faces emitted in another sequence count as a
// difference.
bool SameAsReference(const ChunkGeometry& g, const reference::Result& r) {
    // Comparing the counts first keeps the index into r.sections in range below.
    if (g.SectionCount() != static_cast<int>(r.sections.size())) return false;
    for (int s = 0; s < g.SectionCount(); ++s) {
        const auto& want = r.sections[static_cast<std::size_t>(s)];
        if (!SameList(g.Vertices(s), want.vertices) || !SameList(g.UVs(s), want.uvs)) return false;
        for (int m = 0; m < g.SubMeshCount(); ++m)
            if (!SameList(g.Triangles(s, m), want.faces[static_cast<std::size_t>(m)])) return false;
    }
    // The collider lists are compared once as a whole, since they are not split into sections.
    return SameList(g.SolidColliderVertices(), r.solidVertices) &&
           SameList(g.SolidColliderTriangles(), r.solidFaces) &&
           SameList(g.NoCollideVertices(), r.noCollideVertices) &&
           SameList(g.NoCollideTriangles(), r.noCollideFaces);
}

void BM_Mesher_CopyVoxels(benchmark::State& state) {
    const ChunkSet chunks = MakeChunks(static_cast<Kind>(state.range(0)));
    std::vector<std::uint16_t> copy(kVoxels);
    for (auto _ : state) {
        // 4096 voxels of two bytes make 8192 bytes per iteration. The two calls after the copy
        // keep the compiler from dropping it as unused.
        std::memcpy(copy.data(), chunks.center.data(), kVoxels * sizeof(std::uint16_t));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}

void BM_Mesher_Pad(benchmark::State& state) {
    const ChunkSet chunks = MakeChunks(static_cast<Kind>(state.range(0)));
    // Declared outside the loop so that its storage can be reused from one iteration to the next.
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
    // Padding happens once, before timing, so the loop measures the mesher alone.
    // BM_Mesher_PadAndMesh times both steps together.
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

    // The fast path must produce exactly what the reference procedure produces.
    const reference::Result reference =
        reference::ArrayReferenceMesher(ReferenceWorld(chunks, blocks)).RebuildMesh();
    // The check runs after the loop, so it costs no measured time. A difference marks the
    // benchmark as failed instead of letting it report the speed of a wrong result.
    if (!SameAsReference(mesher.Geometry(), reference))
        state.SkipWithError("mesher output differs from the reference procedure");
}

void BM_Mesher_Reference(benchmark::State& state) {
    const ChunkSet chunks = MakeChunks(static_cast<Kind>(state.range(0)));
    const Blocks blocks;
    const reference::World world = ReferenceWorld(chunks, blocks);
    // One reference mesher for every build, keeping its lists as the real mesher keeps its
    // buffers, so the two are timed on equal terms.
    reference::ArrayReferenceMesher mesher(world);
    for (auto _ : state) {
        const reference::Result& r = mesher.Rebuild();
        benchmark::DoNotOptimize(r.sections.data());
    }
}

// ---- On real chunks ------------------------------------------------------------------------

// Fills every chunk from the same world as MakeChunks.
class BenchTerrain : public Behaviour<BenchTerrain, TerrainGenerator> {
public:
    // Set on the template's component before any chunk is cloned from it.
    Kind kind = kSurface;

    void GenerateVoxelData() override {
        // Local positions become world positions, so the landscape continues across chunk borders:
        // in the chunk at x index -1, local x 15 is world x -16 + 15 = -1, right beside world x 0
        // of the centre chunk.
        const Index& at = chunk->ChunkIndex;
        for (int z = 0; z < kSide; ++z)
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x)
                    chunk->SetVoxelSimple(x, y, z,
                                          kind == kSolid ? std::uint16_t{1}
                                                         : SurfaceVoxel(at.x * kSide + x, at.y * kSide + y,
                                                                        at.z * kSide + z));
    }
};


// The chunk at the origin of a headless world, with its six neighbours registered and linked;
// the block table of Blocks on templates, two chunk materials, colliders on.
class RealChunks {
public:
    explicit RealChunks(Kind kind) {
        // The engine and manager keep static state, so each world starts by clearing what the
        // previous one left.
        voxeltest::ResetVoxelStatics();
        rt_ = std::make_unique<Runtime>();
        const Blocks table;
        std::vector<SceneObject*> templates;
        for (std::size_t id = 0; id < table.types.size(); ++id) {
            if (!table.pointers[id]) {
                // The null entry keeps the position in lBlocks equal to the block id; skipping it
                // would shift every later block.
                templates.push_back(nullptr);
                continue;
            }
            SceneObject* t = rt_->CreateTemplate("block");
            Voxel* v = t->AddComponent<Voxel>();
            // Assigns only the BlockTypeInfo part of the component. The values are copied, so the
            // local table may go away when the constructor ends. SetID follows, so the copy cannot
            // overwrite the id.
            static_cast<BlockTypeInfo&>(*v) = table.types[id];
            v->SetID(static_cast<std::uint16_t>(id));
            templates.push_back(t);
        }
        const std::vector<Material> materials = {Material{"blocks"}, Material{"leaves"}};
        SceneObject* chunkTemplate = rt_->CreateTemplate("Chunk");
        Chunk* chunk = chunkTemplate->AddComponent<Chunk>();
        chunkTemplate->AddComponent<Renderer>()->materials = materials;
        chunkTemplate->AddComponent<MeshHolder>();
        chunkTemplate->AddComponent<MeshCollider>();
        chunkTemplate->AddComponent<ChunkMeshCreator>();
        chunkTemplate->AddComponent<BenchTerrain>()->kind = kind;
        SceneObject* container = rt_->CreateTemplate("MeshContainer");
        container->AddComponent<MeshHolder>();
        container->AddComponent<Renderer>()->materials = materials;
        container->AddComponent<ChunkExtension>();
        SceneObject* collider = rt_->CreateTemplate("ChunkCollider");
        collider->AddComponent<MeshCollider>();
        collider->AddComponent<ChunkExtension>();
        // Both helper templates must be set on the chunk template before the first clone is made
        // from it below.
        chunk->MeshContainer = container;
        chunk->ChunkCollider = collider;

        SceneObject* engineObject = rt_->CreateObject("Engine");
        engineObject->AddComponent<ChunkManager>()->ChunkObject = chunkTemplate;
        auto engine = std::make_unique<Engine>();
        engine->lBlocks = templates;
        engine->lChunkSideLength = kSide;
        engine->lChunkSpawnDistance = 1;
        engine->lChunkDespawnDistance = 2;
        engine->lTargetFPS = 60;
        engine->lTextureUnit = 1.0f / 16;
        engine->lTexturePadding = 0.01f;
        engine->lGenerateColliders = true;
        engine->lGenerateMeshes = true;
        engineObject->AttachComponent(std::move(engine));
        // One frame runs with the engine attached before any chunk is cloned. Later code reads
        // static settings such as Engine::TextureUnit, not the fields filled in above.
        rt_->step(1.0 / 60.0);

        auto make = [&](const Index& at) {
            // The position passed is the chunk index itself, not the index times 16. The
            // quaternion has w = 1 and means no rotation.
            return rt_->Clone(*chunkTemplate, at.ToVector3(), glm::quat(1, 0, 0, 0))->GetComponent<Chunk>();
        };
        center_ = make(Index(0, 0, 0));
        for (const Index& step : kDirectionSteps) make(step);
        // Called last, when all six neighbours exist. BuildThroughComponentPath reads the links
        // through NeighborChunks.
        center_->GetNeighbors();
    }
    ~RealChunks() {
        // Members are destroyed only after this body, so the runtime is dropped explicitly to have
        // its objects gone before the statics are cleared.
        rt_.reset();
        voxeltest::ResetVoxelStatics();
    }
    RealChunks(const RealChunks&) = delete;
    RealChunks& operator=(const RealChunks&) = delete;

    Chunk& Center() { return *center_; }

private:
    std::unique_ptr<Runtime> rt_;
    // Not owned: the chunk belongs to the runtime and is valid only as long as rt_ is.
    Chunk* center_ = nullptr;
};

// What ChunkMeshCreator.RebuildMesh builds before it hands the lists to meshes: the padded copy
// from the linked neighbours and the mesher on the current block table and settings.
const ChunkGeometry& BuildThroughComponentPath(const Chunk& c, std::vector<std::uint16_t>& padded,
                                               ChunkMesher& mesher) {
    std::array<const std::uint16_t*, 6> neighbours{};
    for (std::size_t d = 0; d < 6; ++d) {
        const Chunk* n = c.NeighborChunks[d];
        // BuildPadded takes one side length for all chunks, so a neighbour of another size would
        // be read at wrong offsets. It is passed as null, like a missing one.
        neighbours[d] = n && n->SideLength == c.SideLength ? n->VoxelData.data() : nullptr;
    }
    BuildPadded(c.VoxelData.data(), neighbours, c.SideLength, padded);
    ChunkMeshInput in;
    in.side = c.SideLength;
    in.padded = padded;
    // These come from the engine's statics on each call, so the timed work includes reading the
    // current settings, as a real rebuild does.
    in.showBorderFaces = Engine::ShowBorderFaces;
    in.generateColliders = Engine::GenerateColliders;
    in.textureUnit = Engine::TextureUnit;
    in.texturePadding = Engine::TexturePadding;
    // Matches the two materials on the chunk and container templates in RealChunks.
    in.materialCount = 2;
    return mesher.Build(in, CurrentBlockProps());
}

void BM_ChunkMesh_CopyVoxels(benchmark::State& state) {
    RealChunks world(static_cast<Kind>(state.range(0)));
    const std::vector<std::uint16_t>& voxels = world.Center().VoxelData;
    std::vector<std::uint16_t> copy(voxels.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), voxels.data(), voxels.size() * sizeof(std::uint16_t));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}

// The component's path: padded copy and mesher (render, solid collider and no-collide lists).
void BM_ChunkMesh_PadAndBuild(benchmark::State& state) {
    RealChunks world(static_cast<Kind>(state.range(0)));
    std::vector<std::uint16_t> padded;
    ChunkMesher mesher;
    for (auto _ : state) {
        const ChunkGeometry& g = BuildThroughComponentPath(world.Center(), padded, mesher);
        benchmark::DoNotOptimize(&g);
    }
    Report(state, mesher.Geometry());
    const reference::Result reference = reference::ReferenceChunkMesher(world.Center()).RebuildMesh();
    // RealChunks sets up the same texture values as the reference expects to read from Engine, so
    // any difference here comes from the meshing or from the neighbour links.
    if (!SameAsReference(mesher.Geometry(), reference))
        state.SkipWithError("the component path differs from the reference procedure on Chunk");
}

// The reference procedure: every read through Chunk::GetVoxel, every block through GetVoxelType.
void BM_ChunkMesh_Reference(benchmark::State& state) {
    RealChunks world(static_cast<Kind>(state.range(0)));
    for (auto _ : state) {
        // A new mesher is made in every iteration, so building its lists from nothing is part of
        // the time, unlike in BM_Mesher_Reference, which keeps one mesher throughout.
        reference::Result r = reference::ReferenceChunkMesher(world.Center()).RebuildMesh();
        benchmark::DoNotOptimize(r.sections.data());
    }
}

// For scale: the whole component rebuild, lists handed over to meshes with normals.
void BM_ChunkMesh_RebuildMesh(benchmark::State& state) {
    RealChunks world(static_cast<Kind>(state.range(0)));
    // Looked up once outside the loop, so only the rebuild is timed. The reference holds as long
    // as world lives.
    ChunkMeshCreator& creator = *world.Center().Object().GetComponent<ChunkMeshCreator>();
    for (auto _ : state) creator.RebuildMesh();
}

// Registers a function twice, once per Kind, with the function's name joined to the suffix. The
// last statement has no semicolon, so each use supplies it.
#define KV_MESHER_BENCH(fn)                                                              \
    BENCHMARK(fn)->Name(#fn "/surface")->Arg(kSurface)->Unit(benchmark::kMicrosecond); \
    BENCHMARK(fn)->Name(#fn "/solid")->Arg(kSolid)->Unit(benchmark::kMicrosecond)

// Benchmarks run in the order they are registered: first the group on bare arrays, then the one on
// real chunks, each starting with its plain copy as the floor to compare with.
KV_MESHER_BENCH(BM_Mesher_CopyVoxels);
KV_MESHER_BENCH(BM_Mesher_Pad);
KV_MESHER_BENCH(BM_Mesher_Mesh);
KV_MESHER_BENCH(BM_Mesher_PadAndMesh);
KV_MESHER_BENCH(BM_Mesher_Reference);
KV_MESHER_BENCH(BM_ChunkMesh_CopyVoxels);
KV_MESHER_BENCH(BM_ChunkMesh_PadAndBuild);
KV_MESHER_BENCH(BM_ChunkMesh_Reference);
KV_MESHER_BENCH(BM_ChunkMesh_RebuildMesh);

}  // namespace
}  // namespace kv
