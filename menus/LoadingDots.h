#pragma once
// The loading screen's spinner as a person sees it: a ring of dots fading behind a bright head,
// turned by its object's rotation about z (which LoadingCursor drives).
#include "platform/ui/Widgets.h"

namespace kv {

class LoadingDots : public Behaviour<LoadingDots, UiElement> {
public:
    LoadingDots() { raycastTarget = false; }
    int dots = 10;
    glm::vec4 color{1, 1, 1, 1};
    void Draw() const override;
};

}  // namespace kv
