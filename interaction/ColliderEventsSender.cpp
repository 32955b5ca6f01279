#include "interaction/ColliderEventsSender.h"

#include "core/Chunk.h"
#include "core/Engine.h"
#include "core/VoxelInfo.h"
#include "interaction/VoxelEvents.h"
#include "platform/Runtime.h"

namespace kv {

void ColliderEventsSender::OnFrame() {
    SceneObject* chunkObject = Engine::PositionToChunk(transform().position());
    Chunk* chunk = chunkObject ? chunkObject->GetComponent<Chunk>() : nullptr;
    if (!chunk) return;
    const Index index = chunk->PositionToVoxelIndex(transform().position());
    const VoxelInfo info(index, chunk);
    const bool stay = chunk == LastChunk && chunkObject->Id() == lastChunkObject_ && LastIndex && *LastIndex == index;
    SceneObject* copy = nullptr;
    if (SceneObject* tmpl = Engine::GetVoxelTemplate(info.GetVoxel())) copy = Runtime::Current().Clone(*tmpl);
    if (VoxelEvents* events = copy ? copy->GetComponent<VoxelEvents>() : nullptr) {
        if (stay)
            events->OnBlockStay(Object(), info);
        else
            events->OnBlockEnter(Object(), info);
    }
    LastIndex = index;
    LastChunk = chunk;
    lastChunkObject_ = chunkObject->Id();
    if (copy) Destroy(copy);
}

}  // namespace kv
