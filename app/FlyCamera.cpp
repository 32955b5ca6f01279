/*
 * Turns look and movement input into a camera pose. The yaw and pitch fields own the angles, which
 * are written to the transform and not read back. OnFrame sets the new rotation before it builds
 * the move from it, then Slide cuts that move short at solid ground.
 */
#include "app/FlyCamera.h"

#include <algorithm>
#include <cmath>

#include "platform/Input.h"
#include "platform/Time.h"
#include "platform/Transform.h"

namespace kv {

void FlyCamera::OnStart() { transform().SetEulerAngles({pitch, yaw, 0}); }

void FlyCamera::OnFrame() {
    yaw += Input::Axis("Mouse X") * lookSpeed;
    pitch = std::clamp(pitch - Input::Axis("Mouse Y") * lookSpeed, -89.0f, 89.0f);
    transform().SetEulerAngles({pitch, yaw, 0});
    const glm::vec3 move = transform().forward() * Input::Axis("Vertical") + transform().right() * Input::Axis("Horizontal");
    transform().SetPosition(Slide(transform().position(), move * speed * static_cast<float>(Time::frameTime)));
}

glm::vec3 FlyCamera::Slide(glm::vec3 from, glm::vec3 move) const {
    if (!solidAt || solidAt(from)) return from + move;  // already inside: free to leave
    // Short steps, so a long frame cannot carry it through a wall.
    const float length = std::max({std::abs(move.x), std::abs(move.y), std::abs(move.z)});
    // At least one step, so a zero move does not divide by zero. A longest axis of 1.2 gives
    // ceil(4.8) = 5 steps of 0.24.
    const int steps = std::max(1, static_cast<int>(std::ceil(length / 0.25f)));
    const glm::vec3 step = move / static_cast<float>(steps);
    glm::vec3 p = from;
    for (int s = 0; s < steps; ++s)
        for (int axis = 0; axis < 3; ++axis) {
            if (step[axis] == 0) continue;
            glm::vec3 next = p;
            next[axis] += step[axis];
            glm::vec3 probe = next;
            probe[axis] += step[axis] > 0 ? radius : -radius;
            // A blocked axis keeps its old value while the others go on, which makes the slide.
            if (!solidAt(probe)) p = next;
        }
    return p;
}

}  // namespace kv
