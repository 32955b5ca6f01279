/*
 * Resolves a name to one element by walking the shown elements in drawing order and keeping the
 * best match so far.
 */
#include "platform/ui/UiLookup.h"

#include "platform/Camera.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"

namespace kv {
namespace {

bool Names(const UiElement& e, const std::string& what) {
    if (const auto* button = dynamic_cast<const Button*>(&e); button && button->label == what) return true;
    if (const auto* text = dynamic_cast<const Text*>(&e); text && text->text == what) return true;
    return e.Object().name == what || e.Object().tag == what;
}

bool Visible(const UiElement& e) {
    if (e.Alpha() <= 0.001f) return false;
    const ScreenRect r = e.Rect();
    const ScreenRect screen{{0, 0}, {static_cast<float>(Screen::width), static_cast<float>(Screen::height)}};
    // The strict comparisons drop empty rectangles and those merely touching an edge: on a screen
    // 800 wide, min.x = 800 is out and 799 is in.
    return r.max.x > r.min.x && r.max.y > r.min.y && r.max.x > screen.min.x && r.min.x < screen.max.x &&
           r.max.y > screen.min.y && r.min.y < screen.max.y;
}

}  // namespace

UiElement* FindVisibleUiElement(const std::string& what) {
    UiElement* found = nullptr;
    // Drawing order is bottom first, so a later match lies on top.
    for (UiElement* e : UiSystem::Elements()) {
        if (!Names(*e, what) || !Visible(*e)) continue;
        // Only a match that takes no presses cannot replace one that does: a text drawn over a
        // button of the same name leaves the button found.
        if (!found || e->interactive || !found->interactive) found = e;
    }
    return found;
}

}  // namespace kv
