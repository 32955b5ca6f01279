// Engine::VoxelRaycast: a physics ray turned into the address of the block it hits.
#include "content/meshing/ChunkExtension.h"
#include "core/Chunk.h"
#include "core/Engine.h"
#include "core/Voxel.h"
#include "platform/Camera.h"
#include "platform/SceneObject.h"
#include "platform/physics/Physics.h"

namespace kv {
namespace {

// The chunk a collider's object stands for: its own, or its parent's for an extension object.
Chunk* ChunkOfHit(SceneObject* object) {
    if (!object) return nullptr;
    if (Chunk* c = object->GetComponent<Chunk>()) return c;
    if (!object->GetComponent<ChunkExtension>()) return nullptr;
    Transform* parent = object->transform().Parent();
    return parent ? parent->Object().GetComponent<Chunk>() : nullptr;
}

}  // namespace

std::optional<VoxelInfo> Engine::VoxelRaycast(glm::vec3 origin, glm::vec3 direction, float range,
                                              bool ignoreTransparent) {
    // A loop, not recursion: each continuation starts half a unit lower, so it ends below the world.
    for (;;) {
        std::optional<RaycastHit> hit = Physics::Raycast(origin, direction, range);
        if (!hit) return std::nullopt;
        Chunk* chunk = ChunkOfHit(hit->object);
        if (!chunk) return std::nullopt;
        const Index index = chunk->PositionToVoxelIndex(hit->point, hit->normal, false);
        if (ignoreTransparent) {
            const Voxel* type = GetVoxelType(chunk->GetVoxel(index));
            if (!type || type->VTransparency != Transparency::solid) {
                origin = hit->point - glm::vec3(0, 0.5f, 0);
                direction = glm::vec3(0, -1, 0);
                range -= hit->distance;
                continue;
            }
        }
        return VoxelInfo(index, chunk->PositionToVoxelIndex(hit->point, hit->normal, true), chunk);
    }
}

std::optional<VoxelInfo> Engine::VoxelRaycast(const Ray& ray, float range, bool ignoreTransparent) {
    return VoxelRaycast(ray.origin, ray.direction, range, ignoreTransparent);
}

}  // namespace kv
