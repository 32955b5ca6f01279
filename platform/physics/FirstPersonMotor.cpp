/*
 * Carries one vertical speed from frame to frame: a press of the jump flag becomes a timed
 * request, a grounded controller spends it, then gravity, one move and the flags it returns update
 * the speed.
 */
#include "platform/physics/FirstPersonMotor.h"

#include <algorithm>
#include <cmath>

#include "platform/SceneObject.h"
#include "platform/Time.h"

namespace kv {

void FirstPersonMotor::OnStart() { controller_ = Object().GetComponent<CharacterController>(); }

void FirstPersonMotor::OnFrame() {
    if (!controller_) controller_ = Object().GetComponent<CharacterController>();
    if (!controller_) return;
    const float dt = static_cast<float>(Time::frameTime);
    if (inputJump && !lastInputJump_) jumpRequested_ = Time::gameTime;
    if (!inputJump) jumpRequested_ = -1e9;
    lastInputJump_ = inputJump;

    if (controller_->isGrounded()) {
        jumping_ = false;
        verticalSpeed_ = std::max(verticalSpeed_, 0.0f);
        if (inputJump && (holdJump || Time::gameTime - jumpRequested_ <= jumpBufferTime)) {
            // From v*v = 2*g*h: gravity 20 and height 1.25 give sqrt(50), about 7.07 units per
            // second.
            verticalSpeed_ = std::sqrt(2 * gravity * jumpHeight);
            jumpRequested_ = -1e9;  // one jump per raising of the flag
            jumping_ = true;
        }
    }
    // Gravity also pulls while grounded, so without a jump the move presses down and can touch the
    // ground again.
    verticalSpeed_ = std::max(verticalSpeed_ - gravity * dt, -maxFallSpeed);
    const std::uint8_t flags = controller_->Move(glm::vec3(0, verticalSpeed_ * dt, 0));
    if ((flags & CollidedAbove) && verticalSpeed_ > 0) verticalSpeed_ = 0;
    if ((flags & CollidedBelow) && verticalSpeed_ < 0) verticalSpeed_ = 0;
}

}  // namespace kv
