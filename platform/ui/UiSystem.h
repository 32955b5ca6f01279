#pragma once
// Runs the retained UI as a frame service: after input is sampled it delivers pointer presses to
// the topmost element under the pointer that blocks raycasts (to the element only when it is
// interactive and interactable), drags to the element that holds the press, and the release to
// that same element; typed text goes to the focused field. A press that no element takes, or
// one on a look area (which is the view of the world), is cast as a ray from the main camera
// through the pointer: the first collider it hits gets OnPointerDown on its object's components,
// and OnPointerUp when that press ends. In Render it records what the elements show, bottom
// first, for the UI layer to draw.
#include <map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/Runtime.h"
#include "platform/SceneObject.h"

namespace kv {

class UiElement;

class UiSystem final : public FrameService {
public:
    void SampleInput() override;  // register after InputService
    void Render() override;

    // Every shown element in drawing order (bottom first).
    static std::vector<UiElement*> Elements();
    // The element a press at this point lands on: null over the world.
    static UiElement* HitTest(glm::vec2 point);
    // The object whose collider a ray from the main camera through this point hits first.
    static SceneObject* WorldHit(glm::vec2 point);

    // True while a press that landed on the UI is held: that press does not move the camera.
    bool PointerOnUi() const { return primary_.onUi; }
    UiElement* PressedElement() const;  // of the mouse or primary finger

private:
    struct PointerPress {
        ObjectRef object;  // the pressed element's object, null once it is gone
        UiElement* element = nullptr;
        bool onUi = false;
        ObjectRef world;  // the object whose collider the press hit, when it went to the world
    };
    void Handle(PointerPress& press, glm::vec2 at, bool down, bool held, bool up);
    static SceneObject* PressWorld(glm::vec2 at);

    PointerPress primary_;
    std::map<int, PointerPress> touches_;  // further fingers, by touch id
};

}  // namespace kv
