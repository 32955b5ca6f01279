/*
 * Turns a parent, a position and a size into one ready widget. Node makes the object and hangs it
 * under its parent, Element adds the component and its rect on top of that, and the public
 * builders then fill in colours and text. ShowPanel works later, on panels that already exist, and
 * switches them without making the object inactive.
 */
#include "game/MenuLook.h"

#include "platform/Runtime.h"
#include "platform/ui/Widgets.h"

namespace kv::menulook {

SceneObject* Node(Runtime& rt, SceneObject* parent, const std::string& name, bool asTemplate) {
    SceneObject* o = asTemplate ? rt.CreateTemplate(name) : rt.CreateObject(name);
    // Without a parent the object stays a root, as the canvas or a slot template needs.
    if (parent) o->transform().SetParent(&parent->transform(), false);
    return o;
}

namespace {

template <class T>
T* Element(Runtime& rt, SceneObject* parent, const std::string& name, glm::vec2 anchor, glm::vec2 centre,
           glm::vec2 size, bool asTemplate) {
    T* e = Node(rt, parent, name, asTemplate)->AddComponent<T>();
    // Both anchors are the same point, so the widget keeps its size when the parent's size
    // changes. A centre of (0, 96) with size (340, 50) gives offsets from (-170, 71) to (170,
    // 121).
    e->SetRect(anchor, anchor, centre - size * 0.5f, centre + size * 0.5f);
    return e;
}

}  // namespace

Image* AddImage(Runtime& rt, SceneObject* parent, const std::string& name, glm::vec2 anchor, glm::vec2 centre,
                glm::vec2 size, glm::vec4 color, bool asTemplate) {
    Image* i = Element<Image>(rt, parent, name, anchor, centre, size, asTemplate);
    i->color = color;
    return i;
}

Image* AddFullImage(Runtime& rt, SceneObject* parent, const std::string& name, glm::vec4 color) {
    Image* i = Node(rt, parent, name)->AddComponent<Image>();
    // A little past the edges, so that the rounded corners lie outside the screen.
    i->SetRect({0, 0}, {1, 1}, {-8, -8}, {8, 8});
    i->color = color;
    return i;
}

Text* AddText(Runtime& rt, SceneObject* parent, const std::string& name, const std::string& text, glm::vec2 centre,
              glm::vec2 size, int fontSize, TextAnchor align, glm::vec4 color, bool asTemplate) {
    Text* t = Element<Text>(rt, parent, name, {0.5f, 0.5f}, centre, size, asTemplate);
    t->text = text;
    t->style.fontSize = fontSize;
    t->style.alignment = align;
    t->style.textColor = color;
    return t;
}

Button* AddButton(Runtime& rt, SceneObject* parent, const std::string& label, glm::vec2 centre, glm::vec2 size,
                  bool asTemplate) {
    Button* b = Element<Button>(rt, parent, label, {0.5f, 0.5f}, centre, size, asTemplate);
    // The label serves twice, as the object's name and as the caption; a caller that wants only
    // the name clears the caption afterwards.
    b->label = label;
    b->color = kButton;
    b->pressedColor = kButtonPressed;
    return b;
}

void Danger(Button& b) {
    b.color = kDanger;
    b.pressedColor = kDangerPressed;
}

void ShowPanel(SceneObject* panel, bool shown) {
    if (!panel) return;
    CanvasGroup* g = panel->GetComponent<CanvasGroup>();
    // The group is added on the first call, so a plain Node can serve as a panel.
    if (!g) g = panel->AddComponent<CanvasGroup>();
    g->alpha = shown ? 1.0f : 0.0f;
    g->interactable = shown;
    g->blocksRaycasts = shown;
    // A hidden form takes no typing.
    if (!shown)
        for (TextInput* field : panel->GetComponentsInChildren<TextInput>()) field->focused = false;
}

}  // namespace kv::menulook
