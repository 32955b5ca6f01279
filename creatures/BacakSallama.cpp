/*
 * Swings a creature's legs in code from two animator flags. OnStart gathers the legs and gives
 * each an angle slot; OnFrame moves each angle towards a goal and writes it to the leg. legs_ and
 * angles_ share their indices, so they have to be refilled together.
 */
#include "creatures/BacakSallama.h"

#include <cmath>
#include <functional>

#include "platform/Animator.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"

namespace kv {

void BacakSallama::OnStart() {
    anim_ = Object().GetComponent<Animator>();
    legs_.clear();
    std::function<void(Transform&)> collect = [&](Transform& t) {
        for (Transform* c : t.Children()) {
            if (c->Object().name.rfind("Bacak", 0) == 0) legs_.push_back(c);
            collect(*c);
        }
    };
    // Children are visited depth first, and the order found decides which legs swing together.
    collect(transform());
    angles_.assign(legs_.size(), 0);
}

float BacakSallama::Angle(std::size_t leg) const { return leg < angles_.size() ? angles_[leg] : 0; }

void BacakSallama::OnFrame() {
    if (legs_.empty()) return;
    const float dt = static_cast<float>(Time::frameTime);
    const bool running = anim_ && anim_->GetBool("Kosu");
    const bool hopping = anim_ && anim_->GetBool("Zipla");
    if (running) phase_ += dt * hiz;
    // Settling back is eased so a creature that stops does not snap its legs straight.
    const float ease = std::min(1.0f, dt * 10);
    for (std::size_t i = 0; i < legs_.size(); ++i) {
        // Legs 0 and 3 get +1, legs 1 and 2 get -1, and the pattern repeats every four legs.
        const float side = (i + i / 2) % 2 == 0 ? 1.0f : -1.0f;  // front left with back right
        float goal = 0;
        if (hopping)
            goal = -salinim * 0.7f;
        else if (running)
            goal = side * salinim * std::sin(phase_);
        // The running swing is followed exactly, since easing would make it lag; hopping and rest
        // are eased.
        const float angle = running && !hopping ? goal : angles_[i] + (goal - angles_[i]) * ease;
        if (angle == angles_[i] && angle == 0) continue;
        angles_[i] = angle;
        legs_[i]->SetLocalEulerAngles({angle, 0, 0});
    }
}

}  // namespace kv
