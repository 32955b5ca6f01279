#pragma once
// Conversions between glm and Bullet, and the collider behind a collision object.
#include <btBulletCollisionCommon.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/PhysicsLayers.h"
#include "platform/SceneObject.h"
#include "platform/physics/Collider.h"

namespace kv::bt {

inline btVector3 ToBt(glm::vec3 v) { return {v.x, v.y, v.z}; }
inline glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(glm::quat q) { return {q.x, q.y, q.z, q.w}; }

inline Collider* ColliderOf(const btCollisionObject* o) {
    return o ? static_cast<Collider*>(o->getUserPointer()) : nullptr;
}

// Whether a moving collider (a controller or a trigger) may touch `other`.
inline bool Touches(const Collider& self, const Collider& other) {
    return &other != &self && &other.Object() != &self.Object() && !other.isTrigger && other.Participates() &&
           PhysicsLayers::LayersCollide(self.Object().layer(), other.Object().layer());
}

}  // namespace kv::bt
