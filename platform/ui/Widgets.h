#pragma once
// Retained UI: a Canvas on a root object, elements on its descendants. Each element's rect is
// anchored in its parent's rect (the canvas: the whole screen); offsets are in reference pixels
// and scale with the screen height. Later elements (depth first) lie on top. Positions are
// pixels with (0, 0) at the bottom left, as the input layer reports the pointer.
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/Component.h"
#include "platform/ui/Gui.h"

namespace kv {

struct ScreenRect {
    glm::vec2 min{0}, max{0};
    bool Contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    glm::vec2 Center() const { return (min + max) * 0.5f; }
    glm::vec2 Size() const { return max - min; }
};

class Canvas : public Behaviour<Canvas> {
public:
    float referenceHeight = 720;  // offsets are pixels of a screen this tall
    int sortOrder = 0;            // higher canvases lie on top
    float Scale() const;

    void OnCreate() override;
    void OnDestroyed() override;
    // Every created canvas of every runtime, in object creation order: the UI finds its
    // canvases here instead of asking every object.
    static const std::vector<Canvas*>& Created() { return created_; }

private:
    static inline std::vector<Canvas*> created_;
};

// Alpha, interactable and raycast blocking for an object and everything below it.
class CanvasGroup : public Behaviour<CanvasGroup> {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

class UiElement : public Component {
public:
    glm::vec2 anchorMin{0.5f}, anchorMax{0.5f};
    glm::vec2 offsetMin{-50, -15}, offsetMax{50, 15};
    bool raycastTarget = true;  // can be hit by the pointer
    bool interactive = false;   // takes presses (buttons, sliders, fields, sticks)

    void SetRect(glm::vec2 aMin, glm::vec2 aMax, glm::vec2 oMin, glm::vec2 oMax) {
        anchorMin = aMin, anchorMax = aMax, offsetMin = oMin, offsetMax = oMax;
    }
    ScreenRect Rect() const;  // on screen now
    float Alpha() const;
    bool Interactable() const;
    bool BlocksRaycasts() const;

    // Records what the element shows (called by the UI service in drawing order).
    virtual void Draw() const {}
    // The UI service calls these on the element that took a press.
    virtual void Pressed(glm::vec2) {}
    virtual void Dragged(glm::vec2) {}
    virtual void Released(glm::vec2, bool inside) { (void)inside; }

    bool IsPressed() const { return pressed_; }

private:
    friend class UiSystem;
    bool pressed_ = false;
};

class Text : public Behaviour<Text, UiElement> {
public:
    Text() { raycastTarget = false; }
    std::string text;
    GuiStyle style;
    void Draw() const override;
};

class Image : public Behaviour<Image, UiElement> {
public:
    glm::vec4 color{1, 1, 1, 1};
    std::string texture;  // empty: a plain colour
    void Draw() const override;
};

class Button : public Behaviour<Button, UiElement> {
public:
    Button() { interactive = true; }
    std::string label;
    glm::vec4 color{0.15f, 0.15f, 0.18f, 0.8f};
    glm::vec4 pressedColor{0.3f, 0.3f, 0.36f, 0.9f};
    std::function<void()> onClick;    // press and release inside
    std::function<void()> onPress;    // pointer went down on it
    std::function<void()> onRelease;  // the press ended, inside or not
    void Draw() const override;
    void Pressed(glm::vec2) override;
    void Released(glm::vec2, bool inside) override;
};

class Slider : public Behaviour<Slider, UiElement> {
public:
    Slider() { interactive = true; }
    float minValue = 0, maxValue = 1;
    float value = 0;
    std::function<void(float)> onValueChanged;
    void SetValue(float v);
    void Draw() const override;
    void Pressed(glm::vec2 p) override { Dragged(p); }
    void Dragged(glm::vec2 p) override;
};

class TextInput : public Behaviour<TextInput, UiElement> {
public:
    TextInput() { interactive = true; }
    std::string text;
    std::string placeholder;
    std::size_t characterLimit = 64;
    bool focused = false;
    std::function<void(const std::string&)> onEndEdit;
    void Draw() const override;
    void Pressed(glm::vec2) override { focused = true; }
    // Typed text and editing keys for the focused field (the window feeds them).
    void Type(const std::string& utf8);
    void Backspace();
    void Submit();
};

// The on-screen movement stick: a press inside and a drag give "Horizontal"/"Vertical" in
// [−1, 1] (the knob's offset over the stick's radius); releasing returns both to 0.
class Joystick : public Behaviour<Joystick, UiElement> {
public:
    Joystick() { interactive = true; }
    glm::vec2 Value() const { return value_; }
    void Draw() const override;
    void Pressed(glm::vec2 p) override { Dragged(p); }
    void Dragged(glm::vec2 p) override;
    void Released(glm::vec2, bool) override;

private:
    glm::vec2 value_{0};
};

// A look area: while a press that began on it is held, pointer motion becomes "Mouse X"/"Mouse Y".
class LookArea : public Behaviour<LookArea, UiElement> {
public:
    LookArea() { interactive = true; }
    float sensitivity = 0.1f;  // axis units per pixel
    void Pressed(glm::vec2 p) override { last_ = p; }
    void Dragged(glm::vec2 p) override;

private:
    glm::vec2 last_{0};
};

}  // namespace kv
