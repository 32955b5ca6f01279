/*
 * Computes where UI elements sit, draws them through Gui and turns presses into callbacks, values
 * or Input axes. Nothing is cached: a Draw asks Rect() and Alpha(), which climb the parents each
 * time, so a changed screen, parent or group shows at the next draw. Layout and pointer positions
 * have y growing upwards, and ToGui() flips a rect just before it is drawn. Dragged() relies on
 * state from earlier calls in LookArea, whose Pressed() must come first.
 */
#include "platform/ui/Widgets.h"

#include <algorithm>
#include <cmath>

#include "platform/Camera.h"
#include "platform/Input.h"
#include "platform/SceneObject.h"

namespace kv {
namespace {

// Gui rects start at their top left corner with y growing downwards, so the top is the screen
// height minus max.y. On a 720 pixel tall screen, y from 100 to 150 becomes y 570 with height 50.
GuiRect ToGui(const ScreenRect& r) {
    return {r.min.x, static_cast<float>(Screen::height) - r.max.y, r.max.x - r.min.x, r.max.y - r.min.y};
}

glm::vec4 Faded(glm::vec4 c, float alpha) { return {c.r, c.g, c.b, c.a * alpha}; }

// The nearest UI element above this object, if any.
const UiElement* ParentElement(const UiElement& e) {
    // Objects without an element are passed over and take no part in the layout.
    for (const Transform* t = e.transform().Parent(); t; t = t->Parent())
        if (const UiElement* p = t->Object().GetComponent<UiElement>()) return p;
    return nullptr;
}

template <class Fn>
bool AllGroups(const UiElement& e, Fn&& test) {
    // Starts at the element's own object. Disabled groups have no say, and with no groups at all
    // the answer is true.
    for (const Transform* t = &e.transform(); t; t = t->Parent())
        if (const CanvasGroup* g = t->Object().GetComponent<CanvasGroup>(); g && g->enabled && !test(*g)) return false;
    return true;
}

// Font sizes are reference pixels, like the offsets: text grows and shrinks with the screen.
int ScaledFont(const UiElement& e, int size) {
    const Canvas* canvas = e.Object().GetComponentInParent<Canvas>();
    const float scale = canvas ? canvas->Scale() : 1.0f;
    // A size of 0 or less stands for 13. Size 18 at scale 1.5 gives 27, and the result never drops
    // below 1.
    return std::max(1, static_cast<int>(std::lround(static_cast<float>(size > 0 ? size : 13) * scale)));
}

}  // namespace

void Canvas::OnCreate() {
    // Insertion keeps the list sorted by object id, whatever order the canvases register in.
    const auto at = std::upper_bound(created_.begin(), created_.end(), this, [](const Canvas* a, const Canvas* b) {
        return a->Object().Id() < b->Object().Id();
    });
    created_.insert(at, this);
}

// The list holds plain pointers, so a canvas must leave it here or Created() would return a
// dangling one.
void Canvas::OnDestroyed() { std::erase(created_, this); }

float Canvas::Scale() const {
    // A screen 1080 tall over a reference of 720 gives 1.5; a reference of 0 or less turns scaling
    // off.
    return referenceHeight > 0 ? static_cast<float>(Screen::height) / referenceHeight : 1.0f;
}

ScreenRect UiElement::Rect() const {
    ScreenRect parent{{0, 0}, {static_cast<float>(Screen::width), static_cast<float>(Screen::height)}};
    if (const UiElement* p = ParentElement(*this)) parent = p->Rect();
    const Canvas* canvas = Object().GetComponentInParent<Canvas>();
    const float scale = canvas ? canvas->Scale() : 1.0f;
    const glm::vec2 size = parent.Size();
    // Anchors are fractions of the parent's size, and offsets are scaled once by the canvas, not
    // again per level. With the default anchors and offsets on a 1280x720 screen at scale 1, the
    // rect runs from (590, 345) to (690, 375).
    return {parent.min + anchorMin * size + offsetMin * scale, parent.min + anchorMax * size + offsetMax * scale};
}

float UiElement::Alpha() const {
    // Nested groups multiply: 0.5 inside 0.5 leaves 0.25.
    float a = 1;
    for (const Transform* t = &transform(); t; t = t->Parent())
        if (const CanvasGroup* g = t->Object().GetComponent<CanvasGroup>(); g && g->enabled) a *= g->alpha;
    return a;
}

bool UiElement::Interactable() const {
    return AllGroups(*this, [](const CanvasGroup& g) { return g.interactable; });
}

bool UiElement::BlocksRaycasts() const {
    return AllGroups(*this, [](const CanvasGroup& g) { return g.blocksRaycasts; });
}

void Text::Draw() const {
    // The scaled size and faded colour go into a copy, so they don't build up from draw to draw.
    GuiStyle s = style;
    s.fontSize = ScaledFont(*this, style.fontSize);
    s.textColor = Faded(s.textColor, Alpha());
    Gui::Label(ToGui(Rect()), text, s);
}

void Image::Draw() const { Gui::Fill(ToGui(Rect()), Faded(color, Alpha()), texture); }

void Button::Draw() const {
    const GuiRect r = ToGui(Rect());
    Gui::Fill(r, Faded(IsPressed() ? pressedColor : color, Alpha()));
    GuiStyle s;
    s.alignment = TextAnchor::MiddleCenter;
    s.fontSize = ScaledFont(*this, 18);
    s.textColor = Faded(s.textColor, Alpha());
    Gui::Label(r, label, s);
}

void Button::Pressed(glm::vec2) {
    if (onPress) onPress();
}

void Button::Released(glm::vec2, bool inside) {
    if (onRelease) onRelease();
    if (inside && onClick) onClick();
}

void Slider::SetValue(float v) {
    // std::clamp needs its bounds in order, and minValue may be the larger one for a slider that
    // runs backwards.
    v = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    // An unchanged value stays silent, so a callback that sets the same value again doesn't
    // recurse.
    if (v == value) return;
    value = v;
    if (onValueChanged) onValueChanged(value);
}

void Slider::Dragged(glm::vec2 p) {
    const ScreenRect r = Rect();
    const float width = r.max.x - r.min.x;
    // A rect without width gives 0 instead of a division by zero. From x 100 to 300, a press at
    // 150 gives 0.25, which is 2.5 on a range of 0 to 10.
    const float t = width > 0 ? std::clamp((p.x - r.min.x) / width, 0.0f, 1.0f) : 0.0f;
    SetValue(minValue + (maxValue - minValue) * t);
}

void Slider::Draw() const {
    const ScreenRect r = Rect();
    const float a = Alpha();
    const float h = r.Size().y;
    Gui::Fill(ToGui({{r.min.x, r.min.y + h * 0.4f}, {r.max.x, r.max.y - h * 0.4f}}), Faded({0.2f, 0.2f, 0.24f, 0.8f}, a));
    const float span = maxValue - minValue;
    const float t = span != 0 ? (value - minValue) / span : 0.0f;
    const float x = r.min.x + t * r.Size().x;
    Gui::Fill(ToGui({{x - h * 0.3f, r.min.y}, {x + h * 0.3f, r.max.y}}), Faded({0.85f, 0.85f, 0.9f, 1}, a));
}

void TextInput::Type(const std::string& utf8) {
    for (unsigned char ch : utf8) {
        // Whole characters only: a lead byte starts one, continuation bytes follow it.
        bool lead = (ch & 0xC0) != 0x80;
        if (lead) {
            std::size_t count = 0;
            // The limit counts characters, not bytes, so a two-byte letter counts once. At the
            // limit the rest of the input is dropped.
            for (unsigned char c : text) count += (c & 0xC0) != 0x80;
            if (count >= characterLimit) return;
        }
        text.push_back(static_cast<char>(ch));
    }
}

void TextInput::Backspace() {
    while (!text.empty()) {
        unsigned char last = static_cast<unsigned char>(text.back());
        text.pop_back();
        // Continuation bytes are removed until the lead byte has gone too, so one call takes a
        // whole character.
        if ((last & 0xC0) != 0x80) break;
    }
}

void TextInput::Submit() {
    // Focus is cleared first, so a callback that sets it again keeps it.
    focused = false;
    if (onEndEdit) onEndEdit(text);
}

void TextInput::Draw() const {
    const GuiRect r = ToGui(Rect());
    const float a = Alpha();
    Gui::Fill(r, Faded(focused ? glm::vec4(0.1f, 0.1f, 0.14f, 0.95f) : glm::vec4(0.1f, 0.1f, 0.12f, 0.8f), a));
    GuiStyle s;
    s.alignment = TextAnchor::MiddleLeft;
    s.fontSize = 18;
    s.textColor = Faded(text.empty() ? glm::vec4(0.6f, 0.6f, 0.6f, 1) : glm::vec4(1), a);
    Gui::Label({r.x + 8, r.y, r.width - 16, r.height}, text.empty() ? placeholder : text + (focused ? "_" : ""), s);
}

void Joystick::Dragged(glm::vec2 p) {
    const ScreenRect r = Rect();
    // The shorter side sets the reach, and the floor of 1 pixel prevents division by zero.
    const float radius = std::max(1.0f, std::min(r.Size().x, r.Size().y) * 0.5f);
    glm::vec2 v = (p - r.Center()) / radius;
    // Only vectors longer than 1 are shortened, so a push to (1, 1) becomes about (0.71, 0.71) and
    // a zero vector never reaches normalize.
    if (glm::length(v) > 1) v = glm::normalize(v);
    value_ = v;
    Input::FeedAxis("Horizontal", v.x);
    Input::FeedAxis("Vertical", v.y);
}

void Joystick::Released(glm::vec2, bool) {
    value_ = glm::vec2(0);
    Input::FeedAxis("Horizontal", 0);
    Input::FeedAxis("Vertical", 0);
}

void Joystick::Draw() const {
    const ScreenRect r = Rect();
    const float a = Alpha();
    // Round: a ring to push within and a knob that follows the press.
    Gui::Fill(ToGui(r), Faded({1, 1, 1, 0.16f}, a), {}, std::min(r.Size().x, r.Size().y) * 0.5f);
    const glm::vec2 c = r.Center() + value_ * r.Size() * 0.5f;
    const glm::vec2 knob = r.Size() * 0.22f;
    Gui::Fill(ToGui({c - knob, c + knob}), Faded({1, 1, 1, 0.5f}, a), {}, std::min(knob.x, knob.y));
}

void LookArea::Dragged(glm::vec2 p) {
    // Motion is measured from the previous call; at sensitivity 0.1, 30 pixels give 3.
    const glm::vec2 d = (p - last_) * sensitivity;
    last_ = p;
    Input::FeedAxis("Mouse X", d.x);
    Input::FeedAxis("Mouse Y", d.y);
}

}  // namespace kv
