#pragma once
// A pointer press or release delivered to the UI element under the pointer (or, for a release,
// to the element that took the press).
#include <glm/glm.hpp>

namespace kv {

class SceneObject;

struct PointerEvent {
    glm::vec2 position{0};  // pixels, (0, 0) at the bottom left
    int button = 0;
    SceneObject* target = nullptr;  // the element's object
    bool inside = true;             // a release: still over the element that was pressed
};

}  // namespace kv
