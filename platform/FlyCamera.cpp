/*
 * Adds the look axes to yaw and pitch, rebuilds the rotation from both, then moves along the
 * directions just turned.
 */
#include "platform/FlyCamera.h"

#include <algorithm>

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
    // Frame time scales only the move; the look axes go in unscaled.
    transform().SetPosition(transform().position() + move * speed * static_cast<float>(Time::frameTime));
}

}  // namespace kv
