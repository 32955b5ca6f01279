/*
 * Pins down the transform conventions: forward is +z, angles are in degrees, and a local point
 * reaches the world by scale, then rotation, then translation. The first test works on bare
 * rotations, the others on objects made in a Runtime. Results are compared through ExpectVec,
 * which allows 1e-4 per component for float rounding.
 */
#include <gtest/gtest.h>

#include "platform/Runtime.h"

namespace kv {
namespace {

void ExpectVec(glm::vec3 a, glm::vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(Transform, EulerAnglesApplyZThenXThenYLikeAFirstPersonCamera) {
    // yaw 90 turns forward to the right; pitch 90 turns forward down
    ExpectVec(Transform::FromEuler({0, 90, 0}) * glm::vec3(0, 0, 1), {1, 0, 0});
    ExpectVec(Transform::FromEuler({90, 0, 0}) * glm::vec3(0, 0, 1), {0, -1, 0});
    // pitch is applied before yaw: looking 30 down, turned 90 right
    glm::vec3 f = Transform::FromEuler({30, 90, 0}) * glm::vec3(0, 0, 1);
    ExpectVec(f, {std::cos(glm::radians(30.f)), -std::sin(glm::radians(30.f)), 0});
    // Angles are compared as plain numbers, so 350 has to come back as 350 and not as the equal
    // turn of -10.
    for (glm::vec3 e : {glm::vec3(10, 20, 30), glm::vec3(350, 200, 5), glm::vec3(0, 270, 0)})
        ExpectVec(Transform::ToEuler(Transform::FromEuler(e)), e);
}

TEST(Transform, LocalWorldConversionsThroughAParent) {
    Runtime rt;
    SceneObject* parent = rt.CreateObject("p");
    SceneObject* child = rt.CreateObject("c");
    parent->transform().SetPosition({10, 0, 0});
    parent->transform().SetEulerAngles({0, 90, 0});
    parent->transform().SetLocalScale({2, 2, 2});
    child->transform().SetParent(&parent->transform(), false);
    child->transform().SetLocalPosition({0, 0, 1});
    // The local point (0, 0, 1) is doubled to (0, 0, 2), turned by yaw 90 to (2, 0, 0), then moved
    // by 10 to (12, 0, 0).
    ExpectVec(child->transform().position(), {12, 0, 0});
    ExpectVec(parent->transform().TransformPoint({0, 0, 1}), {12, 0, 0});
    ExpectVec(parent->transform().InverseTransformPoint({12, 0, 0}), {0, 0, 1});
    // Directions take the rotation alone: the parent's scale of 2 and its position leave the unit
    // length and the result untouched.
    ExpectVec(parent->transform().TransformDirection({0, 0, 1}), {1, 0, 0});
    ExpectVec(parent->transform().InverseTransformDirection({1, 0, 0}), {0, 0, 1});
    ExpectVec(child->transform().forward(), {1, 0, 0});

    child->transform().SetParent(nullptr, true);  // keeps its world pose
    ExpectVec(child->transform().position(), {12, 0, 0});
    ExpectVec(child->transform().forward(), {1, 0, 0});
}

TEST(Transform, LookAtPointsForwardAtTheTarget) {
    Runtime rt;
    Transform& t = rt.CreateObject("cam")->transform();
    t.SetPosition({1, 2, 3});
    for (glm::vec3 target : {glm::vec3(5, 2, 3), glm::vec3(1, 10, 3), glm::vec3(-4, -1, 0)}) {
        t.LookAt(target);
        ExpectVec(t.forward(), glm::normalize(target - glm::vec3(1, 2, 3)));
    }
}

}  // namespace
}  // namespace kv
