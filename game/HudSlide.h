#pragma once
// HudSlide: moves its UI element between a closed and an open place, following the bool "Ac"
// of the Animator on its object (the hotbar's toggle sets it). Closed is the start.
#include <glm/glm.hpp>

#include "platform/Component.h"

namespace kv {

class HudSlide : public Behaviour<HudSlide> {
public:
    static constexpr float kSeconds = 0.2f;  // a whole slide

    glm::vec2 closedShift{0};  // added to the element's offsets while closed (reference pixels)
    float openness = 0;        // 0 closed … 1 open

    void OnStart() override;
    void OnFrame() override;

private:
    void Apply();
    glm::vec2 openMin_{0}, openMax_{0};  // the element's offsets as built: the open place
};

}  // namespace kv
