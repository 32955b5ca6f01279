/*
 * Casts rays through screen points, projects a point ten units along each ray back to the screen,
 * and sends the same point through the view and projection matrices, expecting one answer from all
 * three. Camera::main is followed too: it is set when the camera is added and null once its object
 * has left.
 */
#include <gtest/gtest.h>

#include "platform/Camera.h"
#include "platform/Runtime.h"

namespace kv {
namespace {

TEST(Camera, ScreenPointsAndRaysAgree) {
    Runtime rt;
    SceneObject* obj = rt.CreateObject("cam");
    obj->transform().SetPosition({1, 2, 3});
    obj->transform().SetEulerAngles({20, 30, 0});
    Camera* cam = obj->AddComponent<Camera>();
    EXPECT_EQ(Camera::main, cam);
    Ray centre = cam->RayThroughScreenPoint({Screen::width / 2.0f, Screen::height / 2.0f});
    glm::vec3 f = obj->transform().forward();
    EXPECT_NEAR(glm::dot(centre.direction, f), 1, 1e-5);
    // Points off the centre on both axes would expose a swapped or mirrored axis, which the centre
    // ray cannot.
    for (glm::vec2 p : {glm::vec2(100, 50), glm::vec2(1200, 700), glm::vec2(640, 10)}) {
        Ray r = cam->RayThroughScreenPoint(p);
        glm::vec3 s = cam->WorldToScreenPoint(r.origin + r.direction * 10.0f);
        EXPECT_NEAR(s.x, p.x, 1e-2);
        EXPECT_NEAR(s.y, p.y, 1e-2);
        EXPECT_GT(s.z, 0);
        // The projection puts the same point at the same place on screen.
        glm::vec4 clip = cam->ProjectionMatrix(static_cast<float>(Screen::width) / Screen::height) *
                         cam->ViewMatrix() * glm::vec4(r.origin + r.direction * 10.0f, 1);
        // Clip coordinates run from -1 to 1 after the division by w, so 0 lands on half the width.
        // Height is mapped the same way without a flip, so screen y grows upwards.
        EXPECT_NEAR((clip.x / clip.w + 1) * 0.5f * Screen::width, p.x, 1e-2);
        EXPECT_NEAR((clip.y / clip.w + 1) * 0.5f * Screen::height, p.y, 1e-2);
    }
    rt.Destroy(obj);
    rt.step(0.01);
    EXPECT_EQ(Camera::main, nullptr);
}

}  // namespace
}  // namespace kv
