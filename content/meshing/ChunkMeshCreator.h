#pragma once
// ChunkMeshCreator: turns its chunk's voxels into the render mesh (one sub-mesh per chunk
// material), the solid collider and the no-collide collider that only rays hit. Render geometry
// past the vertex limit of one mesh goes into MeshContainer copies under the chunk.
#include <cstdint>
#include <memory>

#include "core/ChunkParts.h"
#include "platform/Component.h"
#include "platform/Mesh.h"

namespace kv {

class Chunk;
class SceneObject;

class ChunkMeshCreator : public Behaviour<ChunkMeshCreator, ChunkMeshBuilder> {
public:
    Chunk* chunk = nullptr;
    int SideLength = 0;
    SceneObject* noCollideCollider = nullptr;
    const Mesh* Cube = nullptr;  // whole-cell collider shape; none: a unit cube
    bool initialized = false;

    void RebuildMesh() override;
    void RebuildMeshDeferred() override;
    void Initialize();

private:
    // The part both rebuilds share: links, the padded copy and the mesher, on the main thread.
    // False when there is nothing to build.
    bool BuildGeometry();
    int materialCount_ = 1;
    // Counts rebuilds: a deferred result applies only if no rebuild came after it.
    std::uint64_t rebuilds_ = 0;
};

}  // namespace kv
