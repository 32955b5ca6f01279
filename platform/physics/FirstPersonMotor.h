#pragma once
// FirstPersonMotor: gravity and jumping for the CharacterController on its object. Driven only
// through `enabled` and `inputJump`: a jump starts while the controller is grounded and the flag
// is set, once per raising of the flag (a flag raised in the air is kept for jumpBufferTime),
// or, while holdJump is set too, at every landing (a held jump key).
#include "platform/Component.h"
#include "platform/physics/CharacterController.h"

namespace kv {

class FirstPersonMotor : public Behaviour<FirstPersonMotor> {
public:
    bool inputJump = false;
    bool holdJump = false;
    float gravity = 20;        // units per second squared
    float maxFallSpeed = 20;   // units per second
    float jumpHeight = 1.25f;  // clears one block
    float jumpBufferTime = 0.2f;

    void OnStart() override;
    void OnFrame() override;

    float verticalSpeed() const { return verticalSpeed_; }
    bool jumping() const { return jumping_; }

private:
    CharacterController* controller_ = nullptr;
    float verticalSpeed_ = 0;
    double jumpRequested_ = -1e9;
    bool lastInputJump_ = false;
    bool jumping_ = false;
};

}  // namespace kv
