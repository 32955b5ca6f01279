#include "platform/physics/BoxCollider.h"

#include "platform/physics/BulletConvert.h"

namespace kv {

std::unique_ptr<btCollisionShape> BoxCollider::BuildShape(glm::vec3 scale, glm::vec3& offset) {
    glm::vec3 half = glm::abs(size * scale) * 0.5f;
    if (!(half.x > 0 && half.y > 0 && half.z > 0)) return nullptr;
    offset = center * scale;
    auto shape = std::make_unique<btBoxShape>(bt::ToBt(half));
    // Bullet keeps the margin inside the box; a thin box must not be thinner than its margin.
    shape->setMargin(std::min(0.04f, std::min(half.x, std::min(half.y, half.z)) * 0.5f));
    return shape;
}

}  // namespace kv
