#pragma once
// The closest hit of a physics ray.
#include <glm/glm.hpp>

namespace kv {

class Collider;
class SceneObject;

struct RaycastHit {
    glm::vec3 point{0};
    glm::vec3 normal{0};  // faces the ray's origin
    float distance = 0;
    Collider* collider = nullptr;
    SceneObject* object = nullptr;  // the collider's object (a rigid body's, once there are any)
};

}  // namespace kv
