/*
 * Finds the chunk and voxel index at its object's position each frame and raises stay or enter on
 * that voxel's type by comparing with the last place stored.
 */
#include "interaction/ColliderEventsSender.h"

#include "core/Chunk.h"
#include "core/Engine.h"
#include "core/VoxelInfo.h"
#include "interaction/RaiseVoxelEvent.h"
#include "platform/Runtime.h"

namespace kv {

void ColliderEventsSender::OnFrame() {
    SceneObject* chunkObject = Engine::PositionToChunk(transform().position());
    Chunk* chunk = chunkObject ? chunkObject->GetComponent<Chunk>() : nullptr;
    if (!chunk) return;
    const Index index = chunk->PositionToVoxelIndex(transform().position());
    const VoxelInfo info(index, chunk);
    // An empty LastIndex makes the first voxel an enter, and so does the same index in a different
    // chunk.
    const bool stay = chunk == LastChunk && chunkObject->Id() == lastChunkObject_ && LastIndex && *LastIndex == index;
    RaiseVoxelEvent(info.GetVoxel(), [&](VoxelEvents& e) {
        if (stay)
            e.OnBlockStay(Object(), info);
        else
            e.OnBlockEnter(Object(), info);
    });
    LastIndex = index;
    LastChunk = chunk;
    lastChunkObject_ = chunkObject->Id();
}

}  // namespace kv
