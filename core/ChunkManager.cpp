#include "core/ChunkManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/Chunk.h"
#include "core/ChunkLookahead.h"
#include "core/ChunkPrefetch.h"
#include "core/Engine.h"
#include "core/MeshHandOvers.h"
#include "core/RingCells.h"
#include "platform/Log.h"
#include "platform/Runtime.h"

namespace kv {

void ChunkManager::OnStart() {
    targetFrameDuration = 1.0f / static_cast<float>(Engine::TargetFPS);  // 0 fps: no budget at all
    if (ChunkPacing::replayable) frameStopwatch = std::make_shared<ReferenceBudgetClock>();
    Chunks.clear();
    ChunkUpdateQueue.clear();
    ChunksToDestroy.clear();
    // A stop asked for in a scene that was left mid-sequence must not end the first sequence here.
    StopSpawning = false;
    if (ChunkObject) {
        // The mesher's children are cloned under the scaled chunk, so their templates keep their
        // own scale: giving them the chunk's too would scale them twice.
        Engine::ChunkScale = ChunkObject->transform().localScale();
    } else {
        Log::Error("Kavelt: The chunk manager has no chunk template; no chunks can spawn.");
    }
    Done = true;
    SpawningChunks = false;
    Initialized = true;
}

void ChunkManager::OnFrame() {
    if (SpawnQueue == 1 && Done) {
        SpawnQueue = 0;
        StartSpawnChunks(LastRequest->x, LastRequest->y, LastRequest->z);
    }
    if (!SpawningChunks && !ProcessChunkQueueLoopActive && !ChunkUpdateQueue.empty())
        StartRoutine(ProcessChunkQueueLoop());
    ResetFrameStopwatch();
}

void ChunkManager::OnDestroyed() {
    if (Engine::ChunkManagerInstance == this) Engine::ChunkManagerInstance = nullptr;
    // The world goes with the manager: results still out have nowhere to go.
    MeshHandOvers::Drop();
    ChunkPrefetch::Clear();
}

// ---- registry -------------------------------------------------------------------------------

void ChunkManager::RegisterChunk(Chunk* chunk) { Chunks[chunk->ChunkIndex] = chunk; }

void ChunkManager::UnregisterChunk(Chunk* chunk) {
    auto it = Chunks.find(chunk->ChunkIndex);
    if (it != Chunks.end() && it->second == chunk) Chunks.erase(it);
    // Nothing may keep pointing at a chunk that is gone.
    std::erase(ChunkUpdateQueue, chunk);
    std::erase(ChunksToDestroy, chunk);
}

Chunk* ChunkManager::GetChunkComponent(const Index& index) {
    auto it = Chunks.find(index);
    return it == Chunks.end() ? nullptr : it->second;
}

SceneObject* ChunkManager::GetChunk(const Index& index) {
    Chunk* c = GetChunkComponent(index);
    return c ? &c->Object() : nullptr;
}

void ChunkManager::AddChunkToUpdateQueue(Chunk* chunk) {
    if (std::find(ChunkUpdateQueue.begin(), ChunkUpdateQueue.end(), chunk) == ChunkUpdateQueue.end())
        ChunkUpdateQueue.push_back(chunk);
}

// ---- single chunks --------------------------------------------------------------------------

Chunk* ChunkManager::CreateChunk(const Index& index) {
    if (!ChunkObject) return nullptr;
    SceneObject* obj = Clone(*ChunkObject, index.ToVector3(), Object().transform().rotation());
    return obj->GetComponent<Chunk>();
}

SceneObject* ChunkManager::DoSpawnChunk(const Index& index) {
    Chunk* c = CreateChunk(index);
    if (!c) return nullptr;
    AddChunkToUpdateQueue(c);
    return &c->Object();
}

SceneObject* ChunkManager::SpawnChunk(const Index& index) {
    if (SceneObject* existing = GetChunk(index)) return existing;
    ChunkManager* m = Engine::ChunkManagerInstance;
    return m ? m->DoSpawnChunk(index) : nullptr;
}

SceneObject* ChunkManager::SpawnChunkFromServer(const Index& index) {
    if (SceneObject* existing = GetChunk(index)) return existing;
    ChunkManager* m = Engine::ChunkManagerInstance;
    SceneObject* obj = m ? m->DoSpawnChunk(index) : nullptr;
    if (obj) {
        Chunk* c = obj->GetComponent<Chunk>();
        c->EnableTimeout = true;
        c->DisableMesh = true;
    }
    return obj;
}

// ---- spawn sequences ------------------------------------------------------------------------

void ChunkManager::SpawnChunks(glm::vec3 position) {
    Index i = Engine::PositionToChunkIndex(position);
    SpawnChunks(i.x, i.y, i.z);
}

void ChunkManager::SpawnChunks(int x, int y, int z) {
    if (ChunkManager* m = Engine::ChunkManagerInstance) m->TrySpawnChunks(x, y, z);
}

void ChunkManager::TrySpawnChunks(int x, int y, int z) {
    if (Done) {
        StartSpawnChunks(x, y, z);
        return;
    }
    LastRequest = Index(x, y, z);
    SpawnQueue = 1;
    StopSpawning = true;
    ChunkUpdateQueue.clear();
}

void ChunkManager::StartSpawnChunks(int originX, int originY, int originZ) {
    SpawningChunks = true;
    Done = false;
    StartRoutine(SpawnMissingChunks(originX, originY, originZ, Engine::ChunkSpawnDistance));
}


void ChunkManager::ListFarChunks(const Index& origin, int far) {
    ChunksToDestroy.clear();
    for (auto& [index, chunk] : Chunks) {
        float dx = static_cast<float>(index.x - origin.x), dz = static_cast<float>(index.z - origin.z);
        if (std::sqrt(dx * dx + dz * dz) > static_cast<float>(far) || std::abs(index.y - origin.y) > far)
            ChunksToDestroy.push_back(chunk);
    }
}

Chunk* ChunkManager::ChunkToLink(const Index& cell) {
    Chunk* c = GetChunkComponent(cell);
    if (!c) {
        c = CreateChunk(cell);
        frameStopwatch->Count(ChunkWork::create);
        return c;
    }
    if (c->DisableMesh || c->EnableTimeout) {  // kept for another player until now
        c->DisableMesh = false;
        c->EnableTimeout = false;
        c->Fresh = true;
    }
    return c->Fresh ? c : nullptr;
}

Routine ChunkManager::SpawnMissingChunks(int ox, int oy, int oz, int range) {
    frameStopwatch->Resume();
    const Index origin(ox, oy, oz);
    const int heightRange = Engine::HeightRange;
    const float wantedLimit = static_cast<float>(range) * 1.3f;
    ChunkUpdateQueue.clear();
    ListFarChunks(origin, range + Engine::ChunkDespawnDistance);
    // With workers, the data of the chunks this sequence will create is made ahead of it.
    std::optional<ChunkLookahead> ahead;
    if (ChunkObject) ahead.emplace(origin, range, heightRange, *ChunkObject, Object().transform().rotation());
    auto prepareAhead = [&ahead] {
        if (ahead) ahead->TopUp();
    };
    prepareAhead();

    // Every unit of work is followed by one budget check, and by a stop check where a sequence
    // may end early. A cell that needs nothing (not wanted, or its chunk is there and no longer
    // fresh) is no unit: it neither waits nor asks the budget, so a slice goes on to real work.
    for (const Index& cell : RingCells(origin, range)) {
        const bool wanted = std::abs(cell.y) <= heightRange &&
                            static_cast<float>(std::abs(ox - cell.x) + std::abs(oz - cell.z)) < wantedLimit;
        bool worked = false;
        if (wanted) {
            while (!ChunkUpdateQueue.empty()) {
                ProcessChunkQueue();
                co_await EndOfFrameIf{SliceEnds()};
                frameStopwatch->Resume();
            }
            if (Chunk* c = ChunkToLink(cell)) {
                worked = true;
                ObjectRef alive(&c->Object());
                for (int d = 0; d < 6 && alive && !StopSpawning; ++d) {
                    Index n = *c->ChunkIndex.GetAdjacentIndex(static_cast<Direction>(d));
                    Chunk* neighbour = GetChunkComponent(n);
                    c->NeighborChunks[d] = neighbour ? neighbour : CreateChunk(n);
                    frameStopwatch->Count(neighbour ? ChunkWork::link : ChunkWork::create);
                    prepareAhead();
                    co_await EndOfFrameIf{SliceEnds()};
                    frameStopwatch->Resume();
                }
                if (StopSpawning) break;
                if (alive) c->AddToQueueWhenReady();
            }
        }
        if (worked) {
            co_await EndOfFrameIf{SliceEnds()};
            frameStopwatch->Resume();
        }
        if (StopSpawning) break;
    }
    MeshHandOvers::Flush();
    ChunkPrefetch::Clear();
    frameStopwatch->Pause();
    if (!StopSpawning) co_await EndOfFrame{};
    EndSequence();
}

void ChunkManager::EndSequence() {
    SpawningChunks = false;
    // Meshes and voxel arrays are freed with their objects: there are no loose assets to release.
    Done = true;
    StopSpawning = false;
    for (Chunk* c : ChunksToDestroy) c->FlagToRemove();
}

// ---- update queue ---------------------------------------------------------------------------

void ChunkManager::ProcessChunkQueue() {
    Chunk* c = ChunkUpdateQueue.front();
    const bool rebuild = !c->Empty && !c->DisableMesh;
    if (rebuild) c->RebuildMesh(/*deferHandOver=*/true);
    frameStopwatch->Count(rebuild ? ChunkWork::mesh : ChunkWork::skip);
    c->Fresh = false;
    if (!ChunkUpdateQueue.empty() && ChunkUpdateQueue.front() == c)
        ChunkUpdateQueue.pop_front();
    else
        std::erase(ChunkUpdateQueue, c);
}

Routine ChunkManager::ProcessChunkQueueLoop() {
    ProcessChunkQueueLoopActive = true;
    frameStopwatch->Resume();
    while (!ChunkUpdateQueue.empty()) {
        if (SpawningChunks || StopSpawning) break;
        ProcessChunkQueue();
        if (SliceEnds()) {
            co_await EndOfFrame{};
            frameStopwatch->Resume();
        }
    }
    MeshHandOvers::Flush();
    frameStopwatch->Pause();
    ProcessChunkQueueLoopActive = false;
}

bool ChunkManager::SliceEnds() {
    if (!BudgetUsedUp()) {
        MeshHandOvers::ApplyReady();
        return false;
    }
    // Nothing outside the slice may see a rebuild whose result is still out.
    MeshHandOvers::Flush();
    frameStopwatch->Pause();
    return true;
}

}  // namespace kv
