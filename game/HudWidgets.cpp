/*
 * Creates HUD elements in one common way: UiObject makes a named child object, the Add functions
 * put a single widget on it, and Place applies the rect. The returned pointers let callers set
 * whatever the parameters don't cover, such as colours and click actions.
 */
#include "game/HudWidgets.h"

namespace kv {

SceneObject* UiObject(SceneObject& parent, const std::string& name) {
    // The new object comes from the parent's own runtime, so both belong to the same one.
    SceneObject* o = parent.Owner().CreateObject(name);
    o->transform().SetParent(&parent.transform(), false);
    return o;
}

void Place(UiElement& e, const UiRect& r) { e.SetRect(r.anchorMin, r.anchorMax, r.offsetMin, r.offsetMax); }

Text* AddText(SceneObject& parent, const std::string& name, const UiRect& r, const std::string& text, int fontSize,
              TextAnchor alignment, glm::vec4 color) {
    Text* t = UiObject(parent, name)->AddComponent<Text>();
    Place(*t, r);
    t->text = text;
    t->style.fontSize = fontSize;
    t->style.alignment = alignment;
    t->style.textColor = color;
    return t;
}

Image* AddImage(SceneObject& parent, const std::string& name, const UiRect& r, glm::vec4 color, bool takesPointer) {
    Image* i = UiObject(parent, name)->AddComponent<Image>();
    Place(*i, r);
    i->color = color;
    // Set on every image, so the parameter decides and not the widget's default.
    i->raycastTarget = takesPointer;
    return i;
}

Button* AddButton(SceneObject& parent, const std::string& name, const UiRect& r, const std::string& label) {
    Button* b = UiObject(parent, name)->AddComponent<Button>();
    Place(*b, r);
    b->label = label;
    return b;
}

}  // namespace kv
