/*
 * Runs one cubic chunk through its life: it takes its place in the world, obtains voxels, answers
 * reads and writes, rebuilds its mesh and is saved and destroyed. Voxels come from a server, the
 * store or a generator, and VoxelsDone tells the mesh steps that they are there. Reads and writes
 * past a border walk the NeighborChunks links, which may be null. Writes and removals mostly just
 * set flags, which OnAfterFrame acts on later in the frame loop.
 */
#include "core/Chunk.h"

#include <algorithm>
#include <cmath>

#include "core/ChunkManager.h"
#include "core/ChunkParts.h"
#include "core/Engine.h"
#include "core/FrameBudget.h"
#include "core/MeshHandOvers.h"
#include "core/VoxelNetwork.h"
#include "core/WorldStore.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "platform/WorkerPool.h"

namespace kv {

void Chunk::OnCreate() {
    // The new object's position holds its chunk index, not a world position, so it must be read
    // before SetPosition below replaces it.
    ChunkIndex = Index(transform().position());
    SideLength = Engine::ChunkSideLength;
    SquaredSideLength = SideLength * SideLength;
    NeighborChunks.fill(nullptr);
    MeshCreator = Object().GetComponent<ChunkMeshBuilder>();
    Fresh = true;
    ChunkManager::RegisterChunk(this);
    // Data made ahead brings its own array: a new one would only be zeroed and given away.
    if (ChunkPrefetch::Has(ChunkIndex))
        VoxelData.clear();
    else
        EnsureVoxelData();
    // Index (2, 0, -1) with side 16 and scale 1 ends up at world position (32, 0, -16).
    glm::vec3 scale = transform().localScale();
    transform().SetPosition(ChunkIndex.ToVector3() * static_cast<float>(SideLength) * scale);

    ObtainingData = true;
    // A multiplayer client only starts a request here, so its voxels can still be missing when
    // OnCreate returns. Otherwise stored data wins, and the generator runs only when saving is off
    // or nothing could be loaded.
    if (Engine::EnableMultiplayer && !VoxelNetwork::IsServerNow())
        StartRoutine(RequestDataRoutine());
    else if (!(Engine::SaveVoxelData && TryLoadVoxelData()))
        GenerateVoxelData();
    ObtainingData = false;
    EnsureVoxelData();  // whatever way the data comes, the array is there from now on
    // Work prepared ahead that the chunk did not need (stored data was found after all).
    ChunkPrefetch::Drop(ChunkIndex);
}

void Chunk::OnDestroyed() {
    // Mesh work still out may read this chunk's voxels, which go with it.
    if (MeshHandOvers::Pending() > 0) MeshHandOvers::FinishWork();
    ChunkManager::UnregisterChunk(this);
    // Links are only ever made between adjacent chunks, so these are all that can point here.
    for (int d = 0; d < 6; ++d) {
        const Index& s = kDirectionSteps[d];
        Chunk* n = ChunkManager::GetChunkComponent(ChunkIndex.x + s.x, ChunkIndex.y + s.y, ChunkIndex.z + s.z);
        if (!n) continue;
        for (Chunk*& slot : n->NeighborChunks)
            if (slot == this) slot = nullptr;
    }
}

// ---- voxel access ---------------------------------------------------------------------------

Chunk* Chunk::Locate(int& x, int& y, int& z) const {
    // Walks one chunk per step, settling x first, then y, then z, and rewrites the coordinates to
    // suit the chunk reached. With side 16, (-1, 5, 17) goes left to (15, 5, 17), then forward to
    // (15, 5, 1). A missing link on this path gives null even if another path exists, and the
    // coordinates are then already changed.
    const Chunk* c = this;
    for (;;) {
        const int s = c->SideLength;
        Direction d;
        if (x < 0) d = Direction::left;
        else if (x >= s) d = Direction::right;
        else if (y < 0) d = Direction::down;
        else if (y >= s) d = Direction::up;
        else if (z < 0) d = Direction::back;
        else if (z >= s) d = Direction::forward;
        else return const_cast<Chunk*>(c);
        switch (d) {
            case Direction::left: x += s; break;
            case Direction::right: x -= s; break;
            case Direction::down: y += s; break;
            case Direction::up: y -= s; break;
            case Direction::back: z += s; break;
            case Direction::forward: z -= s; break;
        }
        c = c->NeighborChunks[static_cast<int>(d)];
        // With a side of 0 no coordinate is ever inside and the shifts change nothing, so the walk
        // would not end by itself.
        if (!c || s < 1) return nullptr;
    }
}

std::uint16_t Chunk::GetVoxel(int x, int y, int z) const {
    if (Inside(x, y, z)) return VoxelData[Raw(x, y, z)];
    const Chunk* c = Locate(x, y, z);
    return c ? c->VoxelData[c->Raw(x, y, z)] : kNotLoaded;
}

void Chunk::SetVoxel(int x, int y, int z, std::uint16_t data, bool updateMesh) {
    // Locate changes x, y and z into coordinates of c, so everything below must go through c and
    // not this chunk.
    Chunk* c = Inside(x, y, z) ? this : Locate(x, y, z);
    if (!c) return;
    c->PrepareVoxelWrite();
    c->VoxelData[c->Raw(x, y, z)] = data;
    if (updateMesh) {
        c->UpdateNeighborsIfNeeded(x, y, z);
        c->FlaggedToUpdate = true;
    }
}

void Chunk::EnsureVoxelData() {
    const std::size_t n = static_cast<std::size_t>(std::max(SideLength, 0)) * static_cast<std::size_t>(std::max(SquaredSideLength, 0));
    // An array of the right size keeps its contents; only a wrong size is replaced by zeros.
    if (VoxelData.size() != n) VoxelData.assign(n, 0);
}

void Chunk::PrepareVoxelWrite() {
    // Outstanding mesh work may still be reading voxels, so it is finished before the array
    // changes. While the chunk obtains its data in OnCreate this wait is skipped.
    if (!ObtainingData && MeshHandOvers::Pending() > 0) MeshHandOvers::FinishWork();
}

void Chunk::ClearVoxelData() {
    PrepareVoxelWrite();
    VoxelData.assign(static_cast<std::size_t>(SideLength) * SquaredSideLength, 0);
}

// A voxel on a border also affects the mesh next door. With side 16, (0, 5, 15) flags the left and
// forward neighbours, and an inner voxel flags none.
void Chunk::UpdateNeighborsIfNeeded(int x, int y, int z) {
    auto flag = [this](Direction d) {
        if (Chunk* n = NeighborChunks[static_cast<int>(d)]) n->FlaggedToUpdate = true;
    };
    const int last = SideLength - 1;
    if (x == 0) flag(Direction::left);
    else if (x == last) flag(Direction::right);
    if (y == 0) flag(Direction::down);
    else if (y == last) flag(Direction::up);
    if (z == 0) flag(Direction::back);
    else if (z == last) flag(Direction::forward);
}

// ---- addressing -----------------------------------------------------------------------------

Index Chunk::GetAdjacentIndex(int x, int y, int z, Direction direction) const {
    int d = static_cast<int>(direction);
    if (d < 0 || d > 5) {
        Log::Error("Chunk.GetAdjacentIndex failed! Returning default index.");
        return Index(x, y, z);
    }
    const Index& s = kDirectionSteps[d];
    return Index(x + s.x, y + s.y, z + s.z);
}

Index Chunk::PositionToVoxelIndex(glm::vec3 position) const {
    // Voxel centres lie on whole local coordinates, so voxel 3 spans about 2.5 to 3.5 on an axis.
    glm::vec3 local = transform().InverseTransformPoint(position);
    return Index(static_cast<std::int32_t>(std::nearbyint(local.x)), static_cast<std::int32_t>(std::nearbyint(local.y)),
                 static_cast<std::int32_t>(std::nearbyint(local.z)));
}

Index Chunk::PositionToVoxelIndex(glm::vec3 position, glm::vec3 normal, bool returnAdjacent) const {
    // A hit on a face lies right between two voxels, so the point is moved off it first. At scale
    // 1, a hit at x = 3.5 with normal +x gives 3.25, voxel 3, or 3.75, voxel 4, for the adjacent
    // one.
    return PositionToVoxelIndex(position + normal * (returnAdjacent ? 0.25f : -0.25f));
}

glm::vec3 Chunk::VoxelIndexToPosition(int x, int y, int z) const {
    return transform().TransformPoint(glm::vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
}

// ---- life -----------------------------------------------------------------------------------

bool Chunk::TryLoadVoxelData() {
    ChunkStore* store = Object().GetComponent<ChunkStore>();
    return store && store->LoadData();
}

void Chunk::GenerateVoxelData() {
    if (ChunkFiller* filler = Object().GetComponent<ChunkFiller>()) {
        filler->FillChunk();
        return;
    }
    // Without a generator the chunk stays empty rather than waiting for data for ever.
    Log::Error("Kavelt: The chunk template has no terrain generator; chunk " + ChunkIndex.ToString() + " stays empty.");
    Empty = true;
    // Neighbours wait for this flag in AddToQueueWhenReadyRoutine, so it is set even for a chunk
    // without content.
    VoxelsDone = true;
}

void Chunk::AddToQueueWhenReady() { StartRoutine(AddToQueueWhenReadyRoutine()); }

Routine Chunk::AddToQueueWhenReadyRoutine() {
    for (;;) {
        // An absent neighbour counts as ready; only one that exists without its voxels holds the
        // chunk back.
        bool ready = VoxelsDone && std::all_of(NeighborChunks.begin(), NeighborChunks.end(),
                                               [](const Chunk* n) { return !n || n->VoxelsDone; });
        if (ready) {
            ChunkManager::AddChunkToUpdateQueue(this);
            co_return;
        }
        if (ChunkManager::StopSpawning) co_return;
        co_await EndOfFrame{};
    }
}

Routine Chunk::RequestDataRoutine() {
    for (;;) {
        while (!VoxelNetwork::IsConnectedClientNow()) {
            // Without a connection no request counts as under way, so the slots start free after a
            // reconnect.
            CurrentChunkDataRequests = 0;
            co_await EndOfFrame{};
        }
        // A maximum of 0 means no limit.
        while (Engine::MaxChunkDataRequests != 0 && CurrentChunkDataRequests >= Engine::MaxChunkDataRequests)
            co_await EndOfFrame{};
        // The connection may have gone while this request waited for a free slot.
        if (!VoxelNetwork::IsConnectedClientNow()) continue;
        ++CurrentChunkDataRequests;
        VoxelNetwork::Client()->SendVoxelData(ChunkIndex);
        co_return;
    }
}

void Chunk::RebuildMesh(bool deferHandOver) {
    if (MeshCreator) {
        // A replayable run hands over without workers too, so its main thread does the same
        // steps in the same order whatever their number.
        if (deferHandOver && (WorkerPool::Shared().Workers() > 0 || ChunkPacing::replayable))
            MeshCreator->RebuildMeshDeferred();
        else
            MeshCreator->RebuildMesh();
    }
    ConnectNeighbors();
}

void Chunk::ConnectNeighbors() {
    for (int i = 0; i < 6; ++i) {
        Chunk* n = NeighborChunks[i];
        if (!n) continue;
        // Directions are numbered in opposite pairs, so flipping the lowest bit gives the way
        // back: 2 becomes 3 and 3 becomes 2.
        int o = i ^ 1;
        const MeshHolder* holder = n->Object().GetComponent<MeshHolder>();
        // Such a neighbour was meshed before it had a link to this chunk, so it is queued for
        // another build. Once linked it is skipped, which keeps two chunks from queueing each
        // other endlessly.
        if (holder && holder->HasMesh() && !n->NeighborChunks[o]) {
            n->AddToQueueWhenReady();
            n->NeighborChunks[o] = this;
        }
    }
}

void Chunk::GetNeighbors() {
    for (int d = 0; d < 6; ++d) {
        // Slots already filled are kept, so this can be called again as more chunks appear.
        if (NeighborChunks[d]) continue;
        const Index& s = kDirectionSteps[d];
        NeighborChunks[d] = ChunkManager::GetChunkComponent(ChunkIndex.x + s.x, ChunkIndex.y + s.y, ChunkIndex.z + s.z);
    }
}

// ---- every frame ----------------------------------------------------------------------------

void Chunk::OnFrame() { ChunkManager::SavesThisFrame = 0; }

void Chunk::OnAfterFrame() {
    if (Engine::EnableChunkTimeout && EnableTimeout) {
        Lifetime += static_cast<float>(Time::frameTime);
        if (Lifetime > Engine::ChunkTimeout) FlaggedToRemove = true;
    }
    if (FlaggedToUpdate && VoxelsDone && !DisableMesh && Engine::GenerateMeshes) {
        // Cleared before the rebuild, so a flag set during it leads to another one. Until the
        // conditions above hold, the flag simply stays set.
        FlaggedToUpdate = false;
        RebuildMesh();
    }
    if (FlaggedToRemove) SaveAndRemove();
}

void Chunk::SaveAndRemove() {
    if (Object().IsDestroyed()) return;
    if (Engine::SaveVoxelData) {
        // Leaving early keeps FlaggedToRemove set, so OnAfterFrame tries again next frame. With
        // MaxChunkSaves at 2, a third chunk flagged in the same frame waits for the next.
        if (Engine::Store && Engine::Store->IsSaving()) return;
        if (ChunkManager::SavesThisFrame >= Engine::MaxChunkSaves) return;
        ++ChunkManager::SavesThisFrame;
        if (ChunkStore* store = Object().GetComponent<ChunkStore>()) store->SaveData();
    }
    Destroy(&Object());
}

}  // namespace kv
