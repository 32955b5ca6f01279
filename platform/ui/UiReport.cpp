/*
 * Turns what the UI shows into a JSON array. Retained elements come first, then the boxes and
 * labels that hooks recorded through Gui, both under the same keys so one reader handles both.
 * Rectangles are in pixels from the top left, rounded to a tenth. Entries outside the screen are
 * kept and marked.
 */
#include "platform/ui/UiReport.h"

#include <cmath>
#include <string>

#include "platform/Camera.h"
#include "platform/SceneObject.h"
#include "platform/ui/Gui.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"

namespace kv {
namespace {

struct Described {
    const char* kind;
    std::string text;
};

// The first matching cast wins, so a type derived from another one listed must be tested before
// its base. An empty field reports its placeholder.
Described Describe(const UiElement& e) {
    if (const auto* b = dynamic_cast<const Button*>(&e)) return {"button", b->label};
    if (const auto* t = dynamic_cast<const Text*>(&e)) return {"text", t->text};
    if (const auto* f = dynamic_cast<const TextInput*>(&e)) return {"field", f->text.empty() ? f->placeholder : f->text};
    if (dynamic_cast<const Slider*>(&e)) return {"slider", {}};
    if (dynamic_cast<const Joystick*>(&e)) return {"stick", {}};
    if (dynamic_cast<const LookArea*>(&e)) return {"lookArea", {}};
    if (dynamic_cast<const Image*>(&e)) return {"image", {}};
    return {"element", {}};
}

// Widened before rounding: 12.34 becomes the double 12.3, where a float 12.3 would print with a
// long tail of digits.
double Tenth(float v) { return std::round(static_cast<double>(v) * 10) / 10; }

}  // namespace

nlohmann::json DescribeShownUi() {
    nlohmann::json out = nlohmann::json::array();
    const float width = static_cast<float>(Screen::width), height = static_cast<float>(Screen::height);
    for (const UiElement* e : UiSystem::Elements()) {
        if (e->Alpha() <= 0.001f) continue;
        const ScreenRect r = e->Rect();
        // Written as negations so that a NaN edge is skipped like an empty rect.
        if (!(r.max.x > r.min.x) || !(r.max.y > r.min.y)) continue;
        const Described d = Describe(*e);
        const SceneObject& o = e->Object();
        const Canvas* canvas = o.GetComponentInParent<Canvas>();
        // The y axis flips here: on a screen 720 high, a top edge at 700 is reported as y 20. A
        // rect that only touches the screen's edge counts as off it.
        nlohmann::json entry = {
            {"name", o.name},
            {"tag", o.tag},
            {"text", d.text},
            {"kind", d.kind},
            {"canvas", canvas ? canvas->Object().name : std::string()},
            {"interactive", e->interactive && e->Interactable()},
            {"onScreen", r.max.x > 0 && r.min.x < width && r.max.y > 0 && r.min.y < height},
            // Input counts from the bottom left; screenshots and scripts from the top left.
            {"rect", {{"x", Tenth(r.min.x)}, {"y", Tenth(height - r.max.y)}, {"width", Tenth(r.max.x - r.min.x)},
                      {"height", Tenth(r.max.y - r.min.y)}}},
        };
        out.push_back(std::move(entry));
    }
    // Boxes and labels the frame's OnGuiPass hooks drew (the retained widgets' are listed above).
    for (const GuiItem& item : Gui::Items()) {
        if (item.widget || item.kind == GuiItem::Kind::Fill) continue;
        // An empty box still draws its panel; an empty label draws nothing.
        if (item.kind == GuiItem::Kind::Label && item.text.empty()) continue;
        const GuiRect& r = item.rect;
        out.push_back({
            {"name", item.name},
            {"tag", ""},
            {"text", item.text},
            {"kind", item.kind == GuiItem::Kind::Box ? "box" : "label"},
            {"canvas", ""},
            {"interactive", false},
            {"onScreen", r.x + r.width > 0 && r.x < width && r.y + r.height > 0 && r.y < height},
            {"rect", {{"x", Tenth(r.x)}, {"y", Tenth(r.y)}, {"width", Tenth(r.width)}, {"height", Tenth(r.height)}}},
        });
    }
    return out;
}

}  // namespace kv
