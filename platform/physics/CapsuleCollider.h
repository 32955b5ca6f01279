#pragma once
// An upright capsule collider along the object's y axis: `height` from end to end (at least
// twice the radius), around `center`.
#include "platform/physics/Collider.h"

namespace kv {

class CapsuleCollider : public Behaviour<CapsuleCollider, Collider> {
public:
    glm::vec3 center{0};
    float radius = 0.5f;
    float height = 2;

    void Refresh() { MarkShapeDirty(); }

protected:
    std::unique_ptr<btCollisionShape> BuildShape(glm::vec3 scale, glm::vec3& offset) override;
};

// The capsule shape shared by CapsuleCollider and CharacterController; null when degenerate.
std::unique_ptr<btCollisionShape> MakeCapsule(float radius, float height, glm::vec3 scale);

}  // namespace kv
