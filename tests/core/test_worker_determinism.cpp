// The chunk work on worker threads gives the same world as on the main thread alone: the same
// region files byte for byte and the same meshes and colliders, for 0, 1 and 14 workers, on one
// path through a world with the real generator (trees), meshes, colliders and region files. A
// run paced for replay also takes the same steps in the same frames, under load as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/meshing/ChunkExtension.h"
#include "content/meshing/ChunkMeshCreator.h"
#include "content/storage/ChunkDataFiles.h"
#include "content/terrain/ExampleTerrainGeneratorWithTrees.h"
#include "core/Chunk.h"
#include "core/ChunkManager.h"
#include "core/ChunkPrefetch.h"
#include "core/Engine.h"
#include "core/FrameBudget.h"
#include "core/MeshHandOvers.h"
#include "core/Voxel.h"
#include "platform/Files.h"
#include "platform/Random.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "platform/WorkerPool.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "tests/support/BusyLoad.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VoxelStatics.h"
#include "tests/support/VoxelWorldFixture.h"

namespace kv {
namespace {

constexpr std::uint16_t kNoCollideBlock = 8;

// Everything a run leaves that must not depend on the number of workers.
struct WorldRecord {
    std::map<std::string, std::string> regionFiles;  // file name -> bytes
    // Per chunk index text: every mesh of the chunk and its children, in child order, as text.
    std::map<std::string, std::string> meshes;
    std::size_t madeAhead = 0;
    std::size_t reused = 0;  // objects built in the storage of removed ones
    // Per frame, of a run paced for replay: the scene's objects in their order, with where they
    // stand and what they show, and the chunks registered and queued.
    std::vector<std::string> frames;
    bool referenceBudget = false;  // the manager counted with the reference machine's costs
};

std::string FrameLine(const Runtime& rt) {
    std::string line = "frame " + std::to_string(Time::frameCount) + ": " + std::to_string(ChunkManager::Chunks.size()) +
                       " chunks, " + std::to_string(ChunkManager::ChunkUpdateQueue.size()) + " queued;";
    std::uint64_t order = 1469598103934665603ull;  // FNV-1a over the objects in order
    auto mix = [&order](const std::string& text) {
        for (unsigned char ch : text) order = (order ^ ch) * 1099511628211ull;
    };
    const std::vector<SceneObject*> objects = rt.ActiveObjects();
    for (const SceneObject* o : objects) {
        const glm::vec3 p = o->transform().position();
        const auto* holder = o->GetComponent<MeshHolder>();
        mix(o->name + " " + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) + " " +
            std::to_string(holder && holder->sharedMesh ? holder->sharedMesh->VertexCount() : -1) + ";");
    }
    return line + " " + std::to_string(objects.size()) + " objects in order " + std::to_string(order);
}

// How a run is paced: by a test clock of a fixed number of units per slice, or as a run that
// replays exactly (the manager's own reference budget, tight enough to cut the work into many
// slices), optionally with busy threads on every core.
struct Pacing {
    bool replayable = false;
    bool busy = false;
};

void AppendMesh(std::string& out, const char* what, const Mesh* m) {
    out += what;
    if (!m) {
        out += " none\n";
        return;
    }
    auto put = [&out](const void* data, std::size_t bytes) { out.append(static_cast<const char*>(data), bytes); };
    out += " v" + std::to_string(m->VertexCount());
    put(m->GetVertices().data(), m->GetVertices().size() * sizeof(glm::vec3));
    put(m->GetUVs().data(), m->GetUVs().size() * sizeof(glm::vec2));
    put(m->GetNormals().data(), m->GetNormals().size() * sizeof(glm::vec3));
    for (int s = 0; s < m->SubMeshCount(); ++s) {
        out += " s" + std::to_string(s);
        put(m->GetTriangles(s).data(), m->GetTriangles(s).size() * sizeof(int));
    }
    out += "\n";
}

void AppendObject(std::string& out, const SceneObject& o) {
    out += o.name + "\n";
    if (auto* h = o.GetComponent<MeshHolder>()) AppendMesh(out, "render", h->sharedMesh.get());
    if (auto* c = o.GetComponent<MeshCollider>()) {
        AppendMesh(out, "collider", c->SharedMesh().get());
        out += c->HasShape() ? "shape\n" : "no shape\n";
    }
    for (const Transform* child : o.transform().Children())
        if (!child->Object().IsDestroyed()) AppendObject(out, child->Object());
}

class WorkerDeterminism : public testing::Test {
protected:
    ~WorkerDeterminism() override {
        WorkerPool::SetSharedWorkers(WorkerPool::HardwareWorkers());
        voxeltest::ResetVoxelStatics();
    }

    static SceneObject* Block(Runtime& rt, std::uint16_t id, Transparency t, ColliderType collider = ColliderType::cube) {
        SceneObject* b = rt.CreateTemplate("block_" + std::to_string(id));
        Voxel* v = b->AddComponent<Voxel>();
        v->SetID(id);
        v->VTransparency = t;
        v->VColliderType = collider;
        v->VTexture = {{static_cast<float>(id % 16), static_cast<float>(id / 16)}};
        return b;
    }

    // reuse: removed chunk objects are built again in place, as the game scene has it.
    WorldRecord Run(int workers, bool reuse, Pacing pacing = {}) {
        test::TempFolder folder;
        voxeltest::ResetVoxelStatics();
        ChunkPacing::replayable = pacing.replayable;
        std::optional<test::BusyLoad> load;
        if (pacing.busy) load.emplace();
        Files::SetDataFolder(folder.Path() + "/data");
        WorkerPool::SetSharedWorkers(workers);
        Random::Seed(99);
        Engine::SetWorldName("same");
        const std::size_t aheadBefore = ChunkPrefetch::Taken;
        WorldRecord record;
        {
            Runtime rt;
            PhysicsWorld physics(rt);
            std::vector<SceneObject*> blocks(10, nullptr);
            blocks[0] = Block(rt, 0, Transparency::semiTransparent, ColliderType::none);
            for (std::uint16_t id : {1, 2, 6}) blocks[id] = Block(rt, id, Transparency::solid);
            blocks[9] = Block(rt, 9, Transparency::semiTransparent);
            blocks[kNoCollideBlock] = Block(rt, kNoCollideBlock, Transparency::transparent, ColliderType::none);

            SceneObject* container = rt.CreateTemplate("MeshContainer");
            container->AddComponent<MeshHolder>();
            container->AddComponent<Renderer>()->materials = {Material{"blocks"}, Material{"clear"}};
            container->AddComponent<ChunkExtension>();
            SceneObject* noCollide = rt.CreateTemplate("ChunkCollider");
            noCollide->AddComponent<MeshCollider>();
            noCollide->AddComponent<ChunkExtension>();
            SceneObject* chunkTemplate = rt.CreateTemplate("Chunk");
            Chunk* c = chunkTemplate->AddComponent<Chunk>();
            c->MeshContainer = container;
            c->ChunkCollider = noCollide;
            chunkTemplate->AddComponent<ChunkMeshCreator>();
            chunkTemplate->AddComponent<ChunkDataFiles>();
            chunkTemplate->AddComponent<ExampleTerrainGeneratorWithTrees>();
            chunkTemplate->AddComponent<MeshHolder>();
            chunkTemplate->AddComponent<Renderer>()->materials = {Material{"blocks"}, Material{"clear"}};
            chunkTemplate->AddComponent<MeshCollider>();
            if (reuse)
                for (SceneObject* t : {chunkTemplate, container, noCollide}) rt.ReuseClonesOf(t);

            SceneObject* engineObject = rt.CreateObject("Engine");
            ChunkManager* manager = engineObject->AddComponent<ChunkManager>();
            manager->ChunkObject = chunkTemplate;
            auto engine = std::make_unique<Engine>();
            engine->lBlocks = blocks;
            engine->lChunkSideLength = 16;
            engine->lHeightRange = 1;
            engine->lChunkSpawnDistance = 2;
            engine->lChunkDespawnDistance = 1;
            engine->lTargetFPS = pacing.replayable ? 5000 : 60;  // 200 us: a few units a slice
            engine->lMaxChunkSaves = 1000;
            engine->lSaveVoxelData = true;
            engine->lGenerateMeshes = true;
            engine->lGenerateColliders = true;
            engine->lTextureUnit = 0.0625f;
            engineObject->AttachComponent(std::move(engine));
            auto step = [&] {
                rt.step(1.0 / 60);
                if (pacing.replayable) record.frames.push_back(FrameLine(rt));
            };
            step();
            Engine::WorldSeed = 4242;  // as a seed file would give it

            // Slices of a fixed number of units: the pacing is the same whatever the workers do.
            if (pacing.replayable)
                record.referenceBudget = dynamic_cast<ReferenceBudgetClock*>(manager->frameStopwatch.get()) != nullptr;
            else
                manager->frameStopwatch = std::make_shared<voxeltest::CountingBudgetClock>(7);
            auto idle = [&] {
                for (int i = 0; i < 5000; ++i) {
                    if (manager->Done && ChunkManager::ChunkUpdateQueue.empty() &&
                        !manager->ProcessChunkQueueLoopActive && manager->SpawnQueue == 0)
                        break;
                    step();
                }
                for (int i = 0; i < 3; ++i) step();  // removals, late rebuilds
            };

            ChunkManager::SpawnChunks(0, 0, 0);
            step();
            step();
            ChunkManager::SpawnChunks(1, 0, 0);  // stops the running sequence midway
            idle();
            EXPECT_EQ(ChunkPrefetch::Size(), 0u);  // what the stopped sequence guessed is gone
            // Edits: a block rays hit but nothing collides with, and one on a chunk border.
            for (const Index& at : {Index(1, 0, 0), Index(1, 1, 0)}) {
                Chunk* chunk = ChunkManager::GetChunkComponent(at);
                EXPECT_NE(chunk, nullptr);
                if (!chunk) continue;
                for (int y = 0; y < 16; ++y) chunk->SetVoxel(5, y, 5, kNoCollideBlock, true);
                chunk->SetVoxel(0, 7, 3, 1, true);
            }
            step();
            ChunkManager::SpawnChunks(8, 0, 0);  // the first chunks go into the pending table
            idle();
            ChunkManager::SpawnChunks(1, 0, 0);  // and come back from it
            idle();
            EXPECT_EQ(MeshHandOvers::Pending(), 0u);
            EXPECT_TRUE(ChunkDataFiles::SaveAllChunksInstant());

            for (const auto& [index, chunk] : ChunkManager::Chunks) {
                std::string& out = record.meshes[index.ToString()];
                out += chunk->Empty ? "empty\n" : "";
                AppendObject(out, chunk->Object());
            }
            for (const auto& entry : std::filesystem::directory_iterator(Engine::WorldPath)) {
                if (entry.path().filename() == "seed") continue;
                FileResult<std::string> bytes = Files::ReadText(entry.path().string());
                record.regionFiles[entry.path().filename().string()] = bytes ? *bytes.value : "unreadable";
            }
            record.reused = rt.ReusedClones();
        }
        record.madeAhead = ChunkPrefetch::Taken - aheadBefore;
        ChunkPacing::replayable = false;
        return record;
    }

    static void ExpectSameWorld(const WorldRecord& record, const WorldRecord& alone) {
        ASSERT_EQ(record.regionFiles.size(), alone.regionFiles.size());
        for (const auto& [name, bytes] : alone.regionFiles) EXPECT_TRUE(record.regionFiles.at(name) == bytes) << name;
        ASSERT_EQ(record.meshes.size(), alone.meshes.size());
        for (const auto& [index, text] : alone.meshes) {
            auto it = record.meshes.find(index);
            ASSERT_NE(it, record.meshes.end()) << index;
            EXPECT_TRUE(it->second == text) << "chunk " << index;
        }
    }
};

TEST_F(WorkerDeterminism, ZeroOneAndFourteenWorkersAndReusedObjectsMakeTheSameWorld) {
    const WorldRecord alone = Run(0, false);
    EXPECT_EQ(alone.reused, 0u);
    ASSERT_FALSE(alone.regionFiles.empty());
    ASSERT_GT(alone.meshes.size(), 50u);
    EXPECT_EQ(alone.madeAhead, 0u);
    // The world is worth comparing: trees grew, and an edit left a no-collide child.
    bool trees = false, noCollideChild = false;
    for (const auto& [index, text] : alone.meshes) noCollideChild |= text.find("ChunkCollider(Clone)") != std::string::npos;
    for (const auto& [name, bytes] : alone.regionFiles)
        trees |= bytes.find('\x09') != std::string::npos;  // id 9, leaves, as a one-byte character
    EXPECT_TRUE(trees);
    EXPECT_TRUE(noCollideChild);

    // The same with removed chunk objects reused, which the walk back and forth exercises.
    for (auto [workers, reuse] : {std::pair{1, false}, {14, false}, {0, true}, {14, true}}) {
        SCOPED_TRACE(std::to_string(workers) + " workers" + (reuse ? ", objects reused" : ""));
        const WorldRecord record = Run(workers, reuse);
        EXPECT_EQ(record.madeAhead > 0, workers > 0);  // the data was made on the workers, not just here
        EXPECT_EQ(record.reused > 50, reuse);
        ExpectSameWorld(record, alone);
    }
}

// Paced for replay, the main thread does the same things in the same frames whatever the number
// of workers and whatever else runs on the cores: the objects come in the same order, stand in
// the same places and show the same meshes at the end of every frame, so a mesh from a worker is
// applied where the run without workers applies it, not when the worker happens to finish.
TEST_F(WorkerDeterminism, ARunPacedForReplayTakesTheSameStepsInTheSameFramesWithAnyWorkersUnderLoad) {
    const WorldRecord first = Run(0, false, {.replayable = true});
    EXPECT_TRUE(first.referenceBudget);
    ASSERT_GT(first.meshes.size(), 50u);
    // The budget cut the work into slices: the streaming took many frames.
    ASSERT_GT(first.frames.size(), 40u);

    for (auto [workers, busy] : {std::pair{0, true}, {1, false}, {14, true}}) {
        SCOPED_TRACE(std::to_string(workers) + " workers" + (busy ? ", cores busy" : ""));
        const WorldRecord record = Run(workers, false, {.replayable = true, .busy = busy});
        EXPECT_EQ(record.madeAhead > 0, workers > 0);
        ExpectSameWorld(record, first);
        ASSERT_EQ(record.frames.size(), first.frames.size());
        for (std::size_t f = 0; f < first.frames.size(); ++f)
            ASSERT_EQ(record.frames[f], first.frames[f]) << "the first frame that differs";
    }
}

}  // namespace
}  // namespace kv
