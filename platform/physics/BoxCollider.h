#pragma once
// A box-shaped collider: `size` in the object's local space around `center`.
#include "platform/physics/Collider.h"

namespace kv {

class BoxCollider : public Behaviour<BoxCollider, Collider> {
public:
    glm::vec3 center{0};
    glm::vec3 size{1};

    // Call after changing center or size so the shape follows.
    void Refresh() { MarkShapeDirty(); }

protected:
    std::unique_ptr<btCollisionShape> BuildShape(glm::vec3 scale, glm::vec3& offset) override;
};

}  // namespace kv
