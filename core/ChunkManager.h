#pragma once
// ChunkManager: the registry of loaded chunks, the spawn sequence that fills the space around an
// origin chunk ring by ring, and the update queue of chunks waiting for their mesh — all cut
// into slices by a per-frame time budget of 1 / Engine.TargetFPS.
#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "core/FrameBudget.h"
#include "core/Index.h"
#include "platform/Component.h"
#include "platform/Routine.h"

namespace kv {

class Chunk;
class SceneObject;

class ChunkManager : public Behaviour<ChunkManager> {
public:
    SceneObject* ChunkObject = nullptr;  // the chunk template

    // Registry keyed by chunk index (the index's text form is its stored name).
    static inline std::unordered_map<Index, Chunk*, IndexHash> Chunks;
    static inline std::deque<Chunk*> ChunkUpdateQueue;
    static inline std::vector<Chunk*> ChunksToDestroy;
    static inline int SavesThisFrame = 0;
    static inline bool SpawningChunks = false;
    static inline bool StopSpawning = false;
    static inline bool Initialized = false;

    bool Done = true;
    std::optional<Index> LastRequest;
    float targetFrameDuration = 0;
    std::shared_ptr<FrameBudgetClock> frameStopwatch = std::make_shared<StopwatchBudgetClock>();
    int SpawnQueue = 0;
    bool ProcessChunkQueueLoopActive = false;

    void OnStart() override;
    void OnFrame() override;
    void OnDestroyed() override;

    static void RegisterChunk(Chunk* chunk);
    static void UnregisterChunk(Chunk* chunk);
    static Chunk* GetChunkComponent(const Index& index);
    static Chunk* GetChunkComponent(int x, int y, int z) { return GetChunkComponent(Index(x, y, z)); }
    static SceneObject* GetChunk(const Index& index);
    static SceneObject* GetChunk(int x, int y, int z) { return GetChunk(Index(x, y, z)); }
    static SceneObject* SpawnChunk(const Index& index);
    static SceneObject* SpawnChunk(int x, int y, int z) { return SpawnChunk(Index(x, y, z)); }
    static SceneObject* SpawnChunkFromServer(const Index& index);
    static SceneObject* SpawnChunkFromServer(int x, int y, int z) { return SpawnChunkFromServer(Index(x, y, z)); }
    static void SpawnChunks(glm::vec3 position);
    static void SpawnChunks(float x, float y, float z) { SpawnChunks(glm::vec3(x, y, z)); }
    static void SpawnChunks(const Index& index) { SpawnChunks(index.x, index.y, index.z); }
    static void SpawnChunks(int x, int y, int z);
    static void AddChunkToUpdateQueue(Chunk* chunk);

    // Whether this frame's chunk work budget is used up: the budgeted routines' own time in this
    // frame, not the time since the frame step, so rendering never eats it.
    bool BudgetUsedUp() const { return frameStopwatch->ElapsedSeconds() >= targetFrameDuration; }

private:
    void TrySpawnChunks(int x, int y, int z);
    void StartSpawnChunks(int originX, int originY, int originZ);
    Routine SpawnMissingChunks(int originX, int originY, int originZ, int range);
    // Lists the chunks farther than far from the origin for removal when the sequence ends.
    void ListFarChunks(const Index& origin, int far);
    // The chunk of a wanted cell, created if missing; none when it needs no new links.
    Chunk* ChunkToLink(const Index& cell);
    void EndSequence();
    void ProcessChunkQueue();
    Routine ProcessChunkQueueLoop();
    SceneObject* DoSpawnChunk(const Index& index);
    Chunk* CreateChunk(const Index& index);
    void ResetFrameStopwatch() { frameStopwatch->Restart(); }
    // After a unit of work: whether the slice ends here (the budget clock then stops until the
    // routine goes on).
    bool SliceEnds();
};

}  // namespace kv
