#include "player/ToolSwing.h"

#include <algorithm>

#include "platform/Animator.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"

namespace kv {

void ToolSwing::OnStart() {
    rest_ = transform().localRotation();
    if (!animator) animator = Object().GetComponentInParent<Animator>();
}

void ToolSwing::OnFrame() {
    const bool swinging = animator && animator->GetBool(kParameter);
    const float dt = static_cast<float>(Time::frameTime);
    if (swinging)
        angle_ = std::min(swingAngle, angle_ + swingSpeed * dt);
    else
        angle_ = std::max(0.0f, angle_ - returnSpeed * dt);
    // About the holder's own x axis: the top of the tool goes forward and down.
    transform().SetLocalRotation(rest_ * glm::angleAxis(glm::radians(angle_), glm::vec3(1, 0, 0)));
}

}  // namespace kv
