#pragma once
// The viewer's free-flying camera: "Horizontal"/"Vertical" move it along its view, "Mouse X"/
// "Mouse Y" turn it (yaw about the world's up, pitch held short of straight up or down). With a
// solid test it stops at solid ground and slides along it instead of entering it.
#include <functional>

#include <glm/glm.hpp>

#include "platform/Component.h"

namespace kv {

class FlyCamera : public Behaviour<FlyCamera> {
public:
    float speed = 12;        // units per second
    float lookSpeed = 2;     // degrees per unit of the look axes
    float yaw = 0;           // degrees about +y; 0 looks along +z
    float pitch = 20;        // degrees, positive looks down
    float radius = 0.3f;     // how close it comes to a solid cell
    std::function<bool(glm::vec3)> solidAt;  // null: flies through everything

    void OnStart() override;
    void OnFrame() override;
    // Where a move from `from` ends: each axis on its own, stopped before solid cells.
    glm::vec3 Slide(glm::vec3 from, glm::vec3 move) const;
};

}  // namespace kv
