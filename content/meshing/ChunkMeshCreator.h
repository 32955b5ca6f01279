#pragma once
// ChunkMeshCreator: turns its chunk's voxels into the render mesh (one sub-mesh per chunk
// material), the solid collider and the no-collide collider that only rays hit. Render geometry
// past the vertex limit of one mesh goes into MeshContainer copies under the chunk.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "content/meshing/ChunkMesher.h"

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
    // The links and the padded copy are made now; the mesher, the meshes and the collision
    // shapes on a worker; the child objects, meshes and shapes are applied later, in order.
    void RebuildMeshDeferred() override;
    void Initialize();

    struct DeferredBuild;  // what a deferred rebuild hands to a worker and gets back
    // The chunk's voxels and its neighbours' by Direction (nullptr: not loaded).
    struct PaddingSources {
        const std::uint16_t* center = nullptr;
        std::array<const std::uint16_t*, 6> neighbours{};
    };

private:
    // The part both rebuilds share, on the main thread: the links, what to pad from and the
    // mesher's input but the padded voxels. False when there is nothing to build.
    bool PrepareBuild(PaddingSources& sources, ChunkMeshInput& input);
    // The rebuild at once: PrepareBuild, the padded copy and the mesher, here.
    bool BuildGeometry();
    void WarnAboutSections(const ChunkGeometry& g) const;
    void Apply(DeferredBuild& work);
    int materialCount_ = 1;
    // Counts rebuilds: a deferred result applies only if no rebuild came after it.
    std::uint64_t rebuilds_ = 0;
};

}  // namespace kv
