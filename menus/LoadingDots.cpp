/*
 * Draws the ring afresh from the object's z angle, keeping no state of its own.
 */
#include "menus/LoadingDots.h"

#include <algorithm>
#include <cmath>

#include "platform/Camera.h"
#include "platform/SceneObject.h"

namespace kv {

void LoadingDots::Draw() const {
    const ScreenRect r = Rect();
    const glm::vec2 c = r.Center();
    const float radius = std::min(r.Size().x, r.Size().y) * 0.5f;
    const float dot = radius * 0.18f;
    const float turn = glm::radians(transform().localEulerAngles().z);
    const float a = Alpha();
    for (int i = 0; i < dots; ++i) {
        // Dot 0 is the head; the ones behind it (against the turn) fade out.
        const float angle = turn + static_cast<float>(i) * 6.2831853f / static_cast<float>(dots);
        // The ring is drawn in by one dot radius so the dots stay inside the rectangle: 100 by 100
        // gives radius 50, dot 9 and ring 41.
        const glm::vec2 p = c + (radius - dot) * glm::vec2(std::cos(angle), std::sin(angle));
        // With 10 dots this runs from 1 at the head to 0.1 at the last.
        const float fade = 1.0f - static_cast<float>(i) / static_cast<float>(dots);
        const float top = static_cast<float>(Screen::height) - (p.y + dot);
        Gui::Fill({p.x - dot, top, dot * 2, dot * 2}, {color.r, color.g, color.b, color.a * a * fade}, {}, dot);
    }
}

}  // namespace kv
