#pragma once
// A camera: what the renderer draws from, and the rays that pointer picking casts. Camera::main
// is the first enabled camera tagged "MainCamera", or the last one made main by hand.
#include <glm/glm.hpp>

#include "platform/Component.h"

namespace kv {

struct Screen {
    static inline int width = 1280;
    static inline int height = 720;
};

struct Ray {
    glm::vec3 origin;
    glm::vec3 direction;  // unit length
};

class Camera : public Behaviour<Camera> {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.1f;
    float farClipPlane = 500;
    glm::vec4 backgroundColor{0.55f, 0.75f, 0.95f, 1};

    static inline Camera* main = nullptr;

    void OnCreate() override;
    void OnDestroyed() override;

    glm::mat4 ViewMatrix() const;                 // world → camera (x right, y up, z forward)
    glm::mat4 ProjectionMatrix(float aspect) const;  // camera → clip, depth −1..1
    // Screen points in pixels, (0, 0) at the bottom left as the input layer reports them.
    Ray RayThroughScreenPoint(glm::vec2 point) const;
    glm::vec3 WorldToScreenPoint(glm::vec3 world) const;  // z: distance in front of the camera
};

}  // namespace kv
