/*
 * Turns a camera's transform and field of view into matrices, picking rays and screen points.
 * RayThroughScreenPoint and WorldToScreenPoint undo each other with the same tangent and Screen
 * size, so a change to one needs its counterpart in the other. OnCreate and OnDestroyed maintain
 * the shared Camera::main.
 */
#include "platform/Camera.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/SceneObject.h"

namespace kv {

void Camera::OnCreate() {
    if (!main || Object().tag == "MainCamera") main = this;
}

void Camera::OnDestroyed() {
    if (main == this) main = nullptr;
}

glm::mat4 Camera::ViewMatrix() const { return transform().WorldToLocal(); }

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
    // Our camera space looks along +z; the clip space of GL looks along −z, hence the flip.
    glm::mat4 p = glm::perspective(glm::radians(fieldOfView), aspect, nearClipPlane, farClipPlane);
    return p * glm::scale(glm::mat4(1), glm::vec3(1, 1, -1));
}

Ray Camera::RayThroughScreenPoint(glm::vec2 point) const {
    float aspect = static_cast<float>(Screen::width) / static_cast<float>(Screen::height);
    // Maps pixels to -1..1: at width 1280, x = 960 gives 0.5.
    float ndcX = point.x / static_cast<float>(Screen::width) * 2 - 1;
    float ndcY = point.y / static_cast<float>(Screen::height) * 2 - 1;
    float t = std::tan(glm::radians(fieldOfView) * 0.5f);
    glm::vec3 local(ndcX * t * aspect, ndcY * t, 1);
    return {transform().position(), glm::normalize(transform().TransformDirection(local))};
}

glm::vec3 Camera::WorldToScreenPoint(glm::vec3 world) const {
    glm::vec3 local = glm::vec3(ViewMatrix() * glm::vec4(world, 1));
    float aspect = static_cast<float>(Screen::width) / static_cast<float>(Screen::height);
    float t = std::tan(glm::radians(fieldOfView) * 0.5f);
    // At or behind the camera plane the division would fail or mirror the point, so callers must
    // test z before using x and y.
    if (local.z <= 1e-6f) return {0, 0, local.z};
    float ndcX = local.x / (local.z * t * aspect), ndcY = local.y / (local.z * t);
    return {(ndcX + 1) * 0.5f * static_cast<float>(Screen::width), (ndcY + 1) * 0.5f * static_cast<float>(Screen::height),
            local.z};
}

}  // namespace kv
