/*
 * Forwards a ray to the current runtime's physics world together with the global trigger setting;
 * without such a world there is no hit.
 */
#include "platform/physics/Physics.h"

#include "platform/physics/PhysicsWorld.h"

namespace kv {

std::optional<RaycastHit> Physics::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                           std::uint32_t layerMask) {
    PhysicsWorld* world = PhysicsWorld::Current();
    if (!world) return std::nullopt;
    return world->Raycast(origin, direction, maxDistance, layerMask, queriesHitTriggers);
}

}  // namespace kv
