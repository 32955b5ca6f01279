#pragma once
// ToolSwing: swings the held tool forward while the attack flag of an animator is set and eases
// it back to rest afterwards. Sits on the object that holds the tool models.
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "platform/Component.h"

namespace kv {

class Animator;

class ToolSwing : public Behaviour<ToolSwing> {
public:
    static inline const std::string kParameter = "saldir";

    Animator* animator = nullptr;  // null: the nearest one on this object or a parent, at start
    float swingAngle = 70;         // degrees the tool tips forward at the height of a swing
    float swingSpeed = 900;        // degrees per second going out
    float returnSpeed = 300;       // degrees per second coming back

    void OnStart() override;
    void OnFrame() override;

    float angle() const { return angle_; }

private:
    glm::quat rest_{1, 0, 0, 0};
    float angle_ = 0;
};

}  // namespace kv
