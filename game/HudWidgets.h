#pragma once
// Small builders for the game's HUD: an object under a parent with one UI element on it, placed
// by anchors and offsets (reference pixels of a 720-pixel-high screen, y up), and the button
// actions that call a component's operation by name on an object found when pressed.
#include <functional>
#include <string>

#include <glm/glm.hpp>

#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/SceneObject.h"
#include "platform/ui/Gui.h"
#include "platform/ui/Widgets.h"

namespace kv {

struct UiRect {
    glm::vec2 anchorMin{0.5f}, anchorMax{0.5f};
    glm::vec2 offsetMin{0}, offsetMax{0};

    // A rect of fixed size at one anchor point of the parent.
    static UiRect At(glm::vec2 anchor, glm::vec2 min, glm::vec2 max) { return {anchor, anchor, min, max}; }
    // The parent's whole rect, shrunk by `inset` on every side.
    static UiRect Fill(float inset = 0) { return {{0, 0}, {1, 1}, {inset, inset}, {-inset, -inset}}; }
};

// Fixed text colours of the HUD.
namespace hud {
inline constexpr glm::vec4 kWhite{1, 1, 1, 1};
inline constexpr glm::vec4 kWarning{1.0f, 0.45f, 0.35f, 1};
inline constexpr glm::vec4 kGold{1.0f, 0.85f, 0.3f, 1};
inline constexpr glm::vec4 kPanel{0.06f, 0.07f, 0.09f, 0.9f};
}  // namespace hud

SceneObject* UiObject(SceneObject& parent, const std::string& name);
void Place(UiElement& e, const UiRect& r);

Text* AddText(SceneObject& parent, const std::string& name, const UiRect& r, const std::string& text, int fontSize = 18,
              TextAnchor alignment = TextAnchor::MiddleLeft, glm::vec4 color = hud::kWhite);
// Decorative images do not take the pointer: presses go through them to what lies below.
Image* AddImage(SceneObject& parent, const std::string& name, const UiRect& r, glm::vec4 color,
                bool takesPointer = false);
Button* AddButton(SceneObject& parent, const std::string& name, const UiRect& r, const std::string& label);

// Calls operation `op` of the T on the object tagged `tag`, looked up when the action runs (the
// player is made after the HUD). A missing object or component is logged.
template <class T>
std::function<void()> CallOnTagged(std::string tag, std::string op) {
    return [tag = std::move(tag), op = std::move(op)] {
        SceneObject* o = Runtime::Current().FindWithTag(tag);
        T* c = o ? o->GetComponent<T>() : nullptr;
        if (!c) {
            Log::Warning("HUD: no object tagged \"" + tag + "\" to run " + op + " on");
            return;
        }
        c->InvokeOperation(op);
    };
}

}  // namespace kv
