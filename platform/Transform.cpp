/*
 * Stores each pose relative to the parent and derives world values by walking up the parent chain
 * on every call, with nothing cached. The world setters go the other way, converting through the
 * parent's current pose and storing a local result. Scale enters through the matrices but not
 * through the rotations.
 */
#include "platform/Transform.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace kv {

void Transform::SetParent(Transform* parent, bool keepWorld) {
    if (parent == parent_ || parent == this) return;
    if (parent && parent->IsChildOf(*this)) return;  // would make a cycle
    // Read before the links change, since both values come from the old parent chain.
    glm::vec3 worldPos = position();
    glm::quat worldRot = rotation();
    if (parent_) {
        auto& c = parent_->children_;
        c.erase(std::remove(c.begin(), c.end(), this), c.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    // Scale is not compensated: a local scale of 1 moved under a parent of scale 2 becomes 2 in
    // the world.
    if (keepWorld) {
        SetPosition(worldPos);
        SetRotation(worldRot);
    }
}

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

glm::mat4 Transform::LocalToWorld() const {
    glm::mat4 local = glm::translate(glm::mat4(1), localPosition_) * glm::mat4_cast(localRotation_) *
                      glm::scale(glm::mat4(1), localScale_);
    return parent_ ? parent_->LocalToWorld() * local : local;
}

glm::vec3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(glm::vec3 world) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
}

glm::quat Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(glm::quat world) {
    localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * world : world);
}

glm::vec3 Transform::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

glm::vec3 Transform::TransformPoint(glm::vec3 local) const {
    return glm::vec3(LocalToWorld() * glm::vec4(local, 1));
}

glm::vec3 Transform::InverseTransformPoint(glm::vec3 world) const {
    return glm::vec3(WorldToLocal() * glm::vec4(world, 1));
}

void Transform::LookAt(glm::vec3 target, glm::vec3 worldUp) {
    glm::vec3 f = target - position();
    if (glm::dot(f, f) < 1e-12f) return;
    f = glm::normalize(f);
    glm::vec3 r = glm::cross(worldUp, f);
    if (glm::dot(r, r) < 1e-12f) r = glm::cross(glm::vec3(0, 0, 1), f);  // looking straight up or down
    // Reached when f lies along z and worldUp is parallel to it or zero.
    if (glm::dot(r, r) < 1e-12f) r = glm::vec3(1, 0, 0);
    r = glm::normalize(r);
    glm::vec3 u = glm::cross(f, r);
    SetRotation(glm::quat_cast(glm::mat3(r, u, f)));
}

glm::quat Transform::FromEuler(glm::vec3 degrees) {
    glm::vec3 r = glm::radians(degrees);
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

namespace {
float Wrap360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0) d += 360.0f;
    // A tiny negative angle such as -0.00001 lands just below 360 and is reported as 0.
    if (d >= 360.0f - 1e-4f) d = 0;
    return d;
}
}  // namespace

glm::vec3 Transform::ToEuler(glm::quat q) {
    // R = Ry(a) Rx(b) Rz(c); glm matrices are indexed [column][row].
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // Rounding can push the sine past 1, where asin gives NaN. Since asin covers only -90 to 90,
    // an x of 100 comes back as the equal rotation (80, 180, 180).
    float sinB = std::clamp(-m[2][1], -1.0f, 1.0f);
    float b = std::asin(sinB);
    float a, c;
    if (std::abs(sinB) < 0.99999f) {
        a = std::atan2(m[2][0], m[2][2]);
        c = std::atan2(m[0][1], m[1][1]);
    } else {  // gimbal lock: fold roll into yaw
        // Here yaw and roll turn about the same axis, so only their combination is known: (90, 30,
        // 10) reads back as about (90, 20, 0).
        a = std::atan2(-m[0][2], m[0][0]);
        c = 0;
    }
    return {Wrap360(glm::degrees(b)), Wrap360(glm::degrees(a)), Wrap360(glm::degrees(c))};
}

}  // namespace kv
