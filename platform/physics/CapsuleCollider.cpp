#include "platform/physics/CapsuleCollider.h"

#include <algorithm>

#include "platform/physics/BulletConvert.h"

namespace kv {

std::unique_ptr<btCollisionShape> MakeCapsule(float radius, float height, glm::vec3 scale) {
    const float r = radius * std::max(scale.x, scale.z);
    const float h = height * scale.y;
    if (!(r > 0)) return nullptr;
    // A height below the diameter makes a sphere, as a short capsule would look.
    return std::make_unique<btCapsuleShape>(r, std::max(0.0f, h - 2 * r));
}

std::unique_ptr<btCollisionShape> CapsuleCollider::BuildShape(glm::vec3 scale, glm::vec3& offset) {
    offset = center * scale;
    return MakeCapsule(radius, height, scale);
}

}  // namespace kv
