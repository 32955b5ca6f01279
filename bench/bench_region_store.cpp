// Region store: a world save of one full region (1,000 surface chunks of the real landscape with
// trees) beside the crash-safe write of the same bytes alone (the I/O floor: write, fsync, rename,
// folder fsync); loading and decoding all 1,000 chunks of that region beside reading its file; and
// the memory a loaded chunk of the game scene takes.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "tests/support/VoxelStatics.h"
#include "content/storage/ChunkDataFiles.h"
#include "content/meshing/ChunkExtension.h"
#include "content/meshing/ChunkMeshCreator.h"
#include "content/terrain/ExampleTerrainGenerator.h"
#include "content/terrain/ExampleTerrainGeneratorWithTrees.h"
#include "content/storage/RegionAddress.h"
#include "content/storage/RegionFileText.h"
#include "core/Chunk.h"
#include "core/ChunkManager.h"
#include "core/Engine.h"
#include "game/GameScene.h"
#include "game/Scenes.h"
#include "platform/Files.h"
#include "platform/physics/MeshCollider.h"
#include "platform/Random.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

constexpr int kSide = 16;
constexpr int kRegionChunks = 1000;

double DurationSeconds(SteadyClock::duration d) { return std::chrono::duration<double>(d).count(); }

using BenchFolder = test::TempFolder;

void ResetStoreStatics() {
    voxeltest::ResetVoxelStatics();
    Engine::ChunkSideLength = kSide;
    Engine::SquaredSideLength = kSide * kSide;
}

// Region (0, 0, 0) with all of its 1,000 chunks loaded. Each holds a surface chunk of the real
// landscape with trees: of the chunks of one column of the world, the one whose text has the
// most runs.
class FullRegion {
public:
    FullRegion() {
        ResetStoreStatics();
        Engine::WorldSeed = 4711;
        Engine::WorldPath = folder.Path() + "/world/";
        Files::CreateFolders(Engine::WorldPath);
        Random::Seed(4711);

        SceneObject* source = rt.CreateTemplate("Source");
        source->AddComponent<Chunk>();
        source->AddComponent<ExampleTerrainGeneratorWithTrees>();
        std::vector<std::vector<std::uint16_t>> surface;
        for (int column = 0; column < kRegionChunks; ++column) {
            std::vector<std::uint16_t> best;
            std::size_t bestRuns = 0;
            for (int y = -1; y <= 4; ++y) {
                // Columns far from the region, so that these chunks never share its indices.
                const Index at(100 + column % 40, y, 100 + column / 40);
                Chunk* c = rt.Clone(*source, at.ToVector3(), glm::quat(1, 0, 0, 0))->GetComponent<Chunk>();
                const std::size_t runs = ChunkDataFiles::CompressData(*c).size();
                if (runs > bestRuns) {
                    bestRuns = runs;
                    best = c->VoxelData;
                }
                Destroy(&c->Object());
            }
            surface.push_back(std::move(best));
        }
        rt.step(1.0 / 60);  // the sources leave the scene

        SceneObject* stored = rt.CreateTemplate("Chunk");
        stored->AddComponent<Chunk>();
        stored->AddComponent<ChunkDataFiles>();
        stored->AddComponent<ExampleTerrainGenerator>();
        for (int i = 0; i < kRegionChunks; ++i) {
            const Index index(i % 10, (i / 10) % 10, i / 100);
            Chunk* c = rt.Clone(*stored, index.ToVector3(), glm::quat(1, 0, 0, 0))->GetComponent<Chunk>();
            c->VoxelData = surface[static_cast<std::size_t>(i)];
            chunks.push_back(c);
            indices.push_back(index);
        }
        Engine::SaveVoxelData = true;
        regionPath = ChunkDataFiles::GetRegionPath(Index(0, 0, 0));
        floorPath = Engine::WorldPath + "floor.region";

        // The bytes the save writes, for the floor.
        std::vector<std::u16string> entries(kRegionEntries);
        for (std::size_t i = 0; i < chunks.size(); ++i)
            entries[static_cast<std::size_t>(ChunkDataFiles::GetChunkRegionIndex(indices[i]))] =
                ChunkDataFiles::CompressData(*chunks[i]);
        fileBytes = EncodeRegionFile(entries, regionPath);
    }
    ~FullRegion() { ResetStoreStatics(); }

    BenchFolder folder;
    Runtime rt;
    std::vector<Chunk*> chunks;
    std::vector<Index> indices;
    std::string regionPath;
    std::string floorPath;
    std::string fileBytes;
};

// Baseline: the region file's bytes written by the crash-safe write alone.
void BM_RegionSave_FloorWriteText(benchmark::State& state) {
    FullRegion region;
    for (auto _ : state) {
        const auto t0 = SteadyClock::now();
        const bool ok = Files::WriteText(region.floorPath, region.fileBytes).ok();
        state.SetIterationTime(DurationSeconds(SteadyClock::now() - t0));
        if (!ok) state.SkipWithError("the floor write failed");
    }
    state.SetLabel("baseline: Files::WriteText of the region file's bytes");
    state.counters["file_bytes"] = static_cast<double>(region.fileBytes.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * region.fileBytes.size()));
}

// The world save (encode 1,000 chunks, merge, write the region file). Arg 0: the region file is
// new; 1: it exists and is read and merged first, as in every save after the first. Every
// iteration also times the floor write of the same bytes, so the ratio compares like with like.
void BM_RegionSave_WorldSave(benchmark::State& state) {
    const bool existing = state.range(0) == 1;
    FullRegion region;
    ChunkDataFiles::SaveAllChunksInstant();  // the file exists from here on
    double saveSeconds = 0, floorSeconds = 0;
    for (auto _ : state) {
        if (!existing) fs::remove(region.regionPath);
        ChunkDataFiles::ResetTables();
        const auto t0 = SteadyClock::now();
        ChunkDataFiles::SaveAllChunksInstant();
        const auto t1 = SteadyClock::now();
        Files::WriteText(region.floorPath, region.fileBytes);
        const auto t2 = SteadyClock::now();
        state.SetIterationTime(DurationSeconds(t1 - t0));
        saveSeconds += DurationSeconds(t1 - t0);
        floorSeconds += DurationSeconds(t2 - t1);
    }
    if (Files::ReadText(region.regionPath).value != region.fileBytes) state.SkipWithError("the region file differs");
    state.SetLabel(existing ? "existing region file" : "new region file");
    const double n = static_cast<double>(state.iterations());
    state.counters["floor_ms"] = floorSeconds / n * 1e3;
    state.counters["ratio_to_floor"] = saveSeconds / floorSeconds;
    state.counters["file_bytes"] = static_cast<double>(region.fileBytes.size());
}

// Baseline: reading the region file's bytes.
void BM_RegionLoad_FloorReadText(benchmark::State& state) {
    FullRegion region;
    Files::WriteText(region.regionPath, region.fileBytes);
    for (auto _ : state) {
        auto bytes = Files::ReadText(region.regionPath);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetLabel("baseline: Files::ReadText of the region file");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * region.fileBytes.size()));
}

// Loading every chunk of the region as chunk creation does: GetChunkData (the first call reads
// and splits the file) and DecompressData into the chunk, from empty tables.
void BM_RegionLoad_AllChunks(benchmark::State& state) {
    FullRegion region;
    Files::WriteText(region.regionPath, region.fileBytes);
    const std::vector<std::vector<std::uint16_t>> expected = [&] {
        std::vector<std::vector<std::uint16_t>> v;
        for (Chunk* c : region.chunks) v.push_back(c->VoxelData);
        return v;
    }();
    for (Chunk* c : region.chunks) c->ClearVoxelData();
    double seconds = 0;
    for (auto _ : state) {
        ChunkDataFiles::ResetTables();
        const auto t0 = SteadyClock::now();
        for (std::size_t i = 0; i < region.chunks.size(); ++i)
            ChunkDataFiles::DecompressData(*region.chunks[i], ChunkDataFiles::GetChunkData(region.indices[i]));
        const double s = DurationSeconds(SteadyClock::now() - t0);
        state.SetIterationTime(s);
        seconds += s;
        benchmark::ClobberMemory();
    }
    for (std::size_t i = 0; i < region.chunks.size(); ++i)
        if (region.chunks[i]->VoxelData != expected[i]) state.SkipWithError("a chunk decoded differently");
    state.counters["chunks"] = static_cast<double>(region.chunks.size());
    state.counters["us_per_chunk"] =
        seconds * 1e6 / (static_cast<double>(state.iterations()) * static_cast<double>(region.chunks.size()));
}

// ---- memory per loaded chunk -----------------------------------------------------------------

std::size_t StringHeap(const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 : 0; }

// Heap bytes of a mesh's arrays and the mesh itself with its shared-pointer control block.
std::size_t MeshBytes(const Mesh& m) {
    std::size_t bytes = sizeof(Mesh) + 16;
    bytes += m.GetVertices().capacity() * sizeof(glm::vec3);
    bytes += m.GetUVs().capacity() * sizeof(glm::vec2);
    bytes += m.GetNormals().capacity() * sizeof(glm::vec3);
    for (int s = 0; s < m.SubMeshCount(); ++s)
        bytes += sizeof(std::vector<int>) + m.GetTriangles(s).capacity() * sizeof(int);
    return bytes;
}

struct ChunkBytes {
    std::size_t voxels = 0, meshes = 0, colliders = 0, objects = 0;
    std::size_t Total() const { return voxels + meshes + colliders + objects; }
    void Add(const ChunkBytes& o) {
        voxels += o.voxels;
        meshes += o.meshes;
        colliders += o.colliders;
        objects += o.objects;
    }
};

// What one chunk holds: its object bytes and the meshes it shows or collides with.
struct ChunkParts {
    ChunkBytes bytes;                  // meshes not yet added
    std::set<const Mesh*> renderMeshes;
    std::set<const Mesh*> colliderMeshes;
};

// The chunk object and its children (mesh containers, no-collide collider): the objects, their
// components, the voxel array, and the meshes they refer to.
void AddObject(const SceneObject& o, ChunkParts& parts) {
    ChunkBytes& b = parts.bytes;
    b.objects += sizeof(SceneObject) + StringHeap(o.name) + StringHeap(o.tag) +
                 o.Components().capacity() * sizeof(std::unique_ptr<Component>) +
                 o.transform().Children().capacity() * sizeof(Transform*);
    for (const auto& c : o.Components()) {
        const Component* p = c.get();
        if (auto* chunk = dynamic_cast<const Chunk*>(p)) {
            b.objects += sizeof(Chunk);
            b.voxels += chunk->VoxelData.capacity() * sizeof(std::uint16_t);
        } else if (auto* holder = dynamic_cast<const MeshHolder*>(p)) {
            b.objects += sizeof(MeshHolder);
            if (holder->sharedMesh) parts.renderMeshes.insert(holder->sharedMesh.get());
        } else if (auto* collider = dynamic_cast<const MeshCollider*>(p)) {
            b.objects += sizeof(MeshCollider);
            if (collider->SharedMesh()) parts.colliderMeshes.insert(collider->SharedMesh().get());
        } else if (auto* renderer = dynamic_cast<const Renderer*>(p)) {
            b.objects += sizeof(Renderer) + renderer->materials.capacity() * sizeof(Material);
            for (const Material& m : renderer->materials) b.objects += StringHeap(m.name) + StringHeap(m.texture);
        } else if (dynamic_cast<const ChunkMeshCreator*>(p)) {
            b.objects += sizeof(ChunkMeshCreator);
        } else if (dynamic_cast<const ChunkDataFiles*>(p)) {
            b.objects += sizeof(ChunkDataFiles);
        } else if (dynamic_cast<const ExampleTerrainGeneratorWithTrees*>(p)) {
            b.objects += sizeof(ExampleTerrainGeneratorWithTrees);
        } else if (dynamic_cast<const ChunkExtension*>(p)) {
            b.objects += sizeof(ChunkExtension);
        } else {
            b.objects += sizeof(Component);
        }
    }
    for (const Transform* child : o.transform().Children()) AddObject(child->Object(), parts);
}

// Registry, object list and id table entries of one chunk object (node, value, cached hash,
// bucket pointer).
constexpr std::size_t kBookkeepingBytes = (8 + sizeof(std::pair<const Index, Chunk*>) + 8 + 8) +
                                          sizeof(std::unique_ptr<SceneObject>) + (8 + 16 + 8);

// The game scene with the loader at (0, 40, 0), stepped until the world around it is loaded and
// meshed; then every loaded chunk is measured. Counters are means over all loaded chunks unless
// named otherwise; heap_bytes_per_chunk is the growth of the allocator's in-use bytes while the
// chunks appeared, divided by their number (it includes allocator overhead and everything else
// the spawning keeps).
void BM_ChunkMemory_GameScene(benchmark::State& state) {
    BenchFolder folder;
    ::setenv("KAVELT_ASSETS", KAVELT_ASSETS_DIR, 0);
    Files::SetDataFolder(folder.Path() + "/data");
    std::vector<ChunkBytes> all;
    std::size_t meshedCount = 0, sharedMeshes = 0;
    ChunkBytes meshedSum, allSum, largest;
    double heapPerChunk = 0;
    for (auto _ : state) {
        ResetStoreStatics();
        Engine::SetWorldName("memory");
        GameSceneOptions::loaderPosition = glm::vec3(0, 40, 0);
        {
            Runtime rt;
            RegisterScenes(rt);
            rt.LoadSceneNow(kGameScene);
            const std::size_t heapBefore = ::mallinfo2().uordblks;
            std::size_t previous = 0;
            for (int frame = 0; frame < 2000; ++frame) {
                rt.step(1.0 / 60);
                const std::size_t n = ChunkManager::Chunks.size();
                if (frame > 100 && n == previous && ChunkManager::ChunkUpdateQueue.empty()) break;
                previous = n;
            }
            const std::size_t heapAfter = ::mallinfo2().uordblks;
            state.PauseTiming();
            std::vector<ChunkParts> parts;
            std::map<const Mesh*, int> meshUsers;
            for (const auto& [index, chunk] : ChunkManager::Chunks) {
                ChunkParts& p = parts.emplace_back();
                AddObject(chunk->Object(), p);
                p.bytes.objects += kBookkeepingBytes;
                std::set<const Mesh*> used = p.renderMeshes;
                used.insert(p.colliderMeshes.begin(), p.colliderMeshes.end());
                for (const Mesh* mesh : used) ++meshUsers[mesh];
            }
            // Meshes that more than one chunk uses belong to no single chunk.
            sharedMeshes = 0;
            for (const auto& [mesh, users] : meshUsers) sharedMeshes += users > 1;
            all.clear();
            meshedCount = 0;
            meshedSum = allSum = largest = ChunkBytes{};
            for (ChunkParts& p : parts) {
                for (const Mesh* mesh : p.renderMeshes)
                    if (meshUsers[mesh] == 1) p.bytes.meshes += MeshBytes(*mesh);
                for (const Mesh* mesh : p.colliderMeshes)
                    if (meshUsers[mesh] == 1 && !p.renderMeshes.contains(mesh)) p.bytes.colliders += MeshBytes(*mesh);
                all.push_back(p.bytes);
                allSum.Add(p.bytes);
                if (p.bytes.meshes > 0) {
                    ++meshedCount;
                    meshedSum.Add(p.bytes);
                }
                if (p.bytes.Total() > largest.Total()) largest = p.bytes;
            }
            heapPerChunk = all.empty() ? 0
                                       : (static_cast<double>(heapAfter) - static_cast<double>(heapBefore)) /
                                             static_cast<double>(all.size());
            state.ResumeTiming();
        }
        GameSceneOptions::loaderPosition.reset();
        ResetStoreStatics();
    }
    const double n = all.empty() ? 1 : static_cast<double>(all.size());
    const double m = meshedCount == 0 ? 1 : static_cast<double>(meshedCount);
    state.counters["chunks"] = static_cast<double>(all.size());
    state.counters["meshed_chunks"] = static_cast<double>(meshedCount);
    state.counters["bytes_per_chunk"] = static_cast<double>(allSum.Total()) / n;
    state.counters["bytes_per_meshed_chunk"] = static_cast<double>(meshedSum.Total()) / m;
    state.counters["meshed_voxel_bytes"] = static_cast<double>(meshedSum.voxels) / m;
    state.counters["meshed_mesh_bytes"] = static_cast<double>(meshedSum.meshes) / m;
    state.counters["meshed_collider_bytes"] = static_cast<double>(meshedSum.colliders) / m;
    state.counters["meshed_object_bytes"] = static_cast<double>(meshedSum.objects) / m;
    state.counters["largest_chunk_bytes"] = static_cast<double>(largest.Total());
    state.counters["largest_mesh_bytes"] = static_cast<double>(largest.meshes);
    state.counters["largest_collider_bytes"] = static_cast<double>(largest.colliders);
    state.counters["heap_bytes_per_chunk"] = heapPerChunk;
    state.counters["shared_meshes"] = static_cast<double>(sharedMeshes);
    state.SetLabel("floor: the voxel array alone, 8192 bytes");
}

BENCHMARK(BM_RegionSave_FloorWriteText)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RegionSave_WorldSave)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RegionLoad_FloorReadText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegionLoad_AllChunks)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChunkMemory_GameScene)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv
