#include "core/ChunkManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/Chunk.h"
#include "core/Engine.h"
#include "platform/Log.h"
#include "platform/Runtime.h"

namespace kv {

void ChunkManager::OnStart() {
    targetFrameDuration = 1.0f / static_cast<float>(Engine::TargetFPS);  // 0 fps: no budget at all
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

Routine ChunkManager::SpawnMissingChunks(int ox, int oy, int oz, int range) {
    const int heightRange = Engine::HeightRange;
    const int far = range + Engine::ChunkDespawnDistance;
    ChunkUpdateQueue.clear();
    ChunksToDestroy.clear();
    for (auto& [index, chunk] : Chunks) {
        float dx = static_cast<float>(index.x - ox), dz = static_cast<float>(index.z - oz);
        if (std::sqrt(dx * dx + dz * dz) > static_cast<float>(far) || std::abs(index.y - oy) > far)
            ChunksToDestroy.push_back(chunk);
    }

    const float wantedLimit = static_cast<float>(range) * 1.3f;
    for (int ring = 0; ring <= range; ++ring)
        for (int x = ox - ring; x <= ox + ring; ++x)
            for (int y = oy - ring; y <= oy + ring; ++y)
                for (int z = oz - ring; z <= oz + ring; ++z) {
                    bool wanted = std::abs(y) <= heightRange &&
                                  static_cast<float>(std::abs(ox - x) + std::abs(oz - z)) < wantedLimit;
                    if (wanted) {
                        while (!ChunkUpdateQueue.empty()) {
                            ProcessChunkQueue();
                            if (BudgetUsedUp()) co_await EndOfFrame{};
                        }
                        Chunk* c = GetChunkComponent(x, y, z);
                        bool link = true;
                        if (c) {
                            if (c->DisableMesh || c->EnableTimeout) {  // kept for another player until now
                                c->DisableMesh = false;
                                c->EnableTimeout = false;
                                c->Fresh = true;
                            }
                            link = c->Fresh;
                        } else {
                            c = CreateChunk(Index(x, y, z));
                        }
                        if (c && link) {
                            ObjectRef alive(&c->Object());
                            for (int d = 0; d < 6 && alive; ++d) {
                                Index n = *c->ChunkIndex.GetAdjacentIndex(static_cast<Direction>(d));
                                Chunk* neighbour = GetChunkComponent(n);
                                if (!neighbour) neighbour = CreateChunk(n);
                                c->NeighborChunks[d] = neighbour;
                                if (BudgetUsedUp()) co_await EndOfFrame{};
                                if (StopSpawning) {
                                    EndSequence();
                                    co_return;
                                }
                            }
                            if (alive) c->AddToQueueWhenReady();
                        }
                    }
                    if (BudgetUsedUp()) co_await EndOfFrame{};
                    if (StopSpawning) {
                        EndSequence();
                        co_return;
                    }
                }
    co_await EndOfFrame{};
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
    if (!c->Empty && !c->DisableMesh) c->RebuildMesh();
    c->Fresh = false;
    if (!ChunkUpdateQueue.empty() && ChunkUpdateQueue.front() == c)
        ChunkUpdateQueue.pop_front();
    else
        std::erase(ChunkUpdateQueue, c);
}

Routine ChunkManager::ProcessChunkQueueLoop() {
    ProcessChunkQueueLoopActive = true;
    while (!ChunkUpdateQueue.empty()) {
        if (SpawningChunks || StopSpawning) break;
        ProcessChunkQueue();
        if (BudgetUsedUp()) co_await EndOfFrame{};
    }
    ProcessChunkQueueLoopActive = false;
}

}  // namespace kv
