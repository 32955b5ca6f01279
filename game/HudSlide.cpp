/*
 * Slides an element by easing openness towards 0 or 1 each frame and offsetting the element from
 * its open place. OnStart must record that place before Apply first moves it.
 */
#include "game/HudSlide.h"

#include <algorithm>

#include "platform/Animator.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "platform/ui/Widgets.h"

namespace kv {

void HudSlide::OnStart() {
    if (const UiElement* e = Object().GetComponent<UiElement>()) openMin_ = e->offsetMin, openMax_ = e->offsetMax;
    Apply();
}

void HudSlide::OnFrame() {
    const Animator* anim = Object().GetComponent<Animator>();
    const float target = anim && anim->GetBool("Ac") ? 1.0f : 0.0f;
    const float step = static_cast<float>(Time::realFrameTime) / kSeconds;
    // The min and max stop at the target without overshooting. Frames of 0.05 s step by 0.25, so a
    // full slide takes four; a toggle midway turns back from the current place.
    openness = target > openness ? std::min(target, openness + step) : std::max(target, openness - step);
    Apply();
}

void HudSlide::Apply() {
    UiElement* e = Object().GetComponent<UiElement>();
    if (!e) return;
    const glm::vec2 shift = closedShift * (1 - openness);
    e->offsetMin = openMin_ + shift;
    e->offsetMax = openMax_ + shift;
}

}  // namespace kv
