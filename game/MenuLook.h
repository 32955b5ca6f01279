#pragma once
// Small builders for the menu screens' widgets, so both screens share one look.
#include <string>

#include <glm/glm.hpp>

#include "platform/ui/Gui.h"

namespace kv {

class Button;
class Image;
class Runtime;
class SceneObject;
class Text;

namespace menulook {

inline constexpr glm::vec4 kPanel{0.08f, 0.1f, 0.14f, 0.88f};
inline constexpr glm::vec4 kButton{0.16f, 0.2f, 0.27f, 0.92f};
inline constexpr glm::vec4 kButtonPressed{0.3f, 0.38f, 0.5f, 0.95f};
inline constexpr glm::vec4 kDanger{0.62f, 0.16f, 0.14f, 0.92f};
inline constexpr glm::vec4 kDangerPressed{0.82f, 0.26f, 0.22f, 0.95f};
inline constexpr glm::vec4 kFaint{0.72f, 0.78f, 0.86f, 1};
inline constexpr glm::vec4 kWarning{1.0f, 0.55f, 0.45f, 1};

// An object under parent (a live object, or a template under a template).
SceneObject* Node(Runtime& rt, SceneObject* parent, const std::string& name, bool asTemplate = false);

// Rects are centred on an anchor of the parent: centre offset and size in reference pixels.
Image* AddImage(Runtime& rt, SceneObject* parent, const std::string& name, glm::vec2 anchor, glm::vec2 centre,
                glm::vec2 size, glm::vec4 color, bool asTemplate = false);
Image* AddFullImage(Runtime& rt, SceneObject* parent, const std::string& name, glm::vec4 color);
Text* AddText(Runtime& rt, SceneObject* parent, const std::string& name, const std::string& text, glm::vec2 centre,
              glm::vec2 size, int fontSize, TextAnchor align = TextAnchor::MiddleCenter,
              glm::vec4 color = {1, 1, 1, 1}, bool asTemplate = false);
Button* AddButton(Runtime& rt, SceneObject* parent, const std::string& label, glm::vec2 centre, glm::vec2 size,
                  bool asTemplate = false);
void Danger(Button& b);

// A panel shown and hidden through its canvas group, so that what it holds keeps running.
void ShowPanel(SceneObject* panel, bool shown);

}  // namespace menulook
}  // namespace kv
