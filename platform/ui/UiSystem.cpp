#include "platform/ui/UiSystem.h"

#include <algorithm>

#include "platform/Input.h"
#include "platform/render/DrawList.h"
#include "platform/ui/PointerEvent.h"
#include "platform/ui/TextEntry.h"
#include "platform/ui/Widgets.h"

namespace kv {
namespace {

void Collect(const SceneObject& o, std::vector<UiElement*>& out) {
    if (!o.activeSelf() || o.IsDestroyed()) return;
    for (UiElement* e : o.GetComponents<UiElement>())
        if (e->enabled) out.push_back(e);
    for (Transform* child : o.transform().Children()) Collect(child->Object(), out);
}

void Deliver(SceneObject& o, const PointerEvent& e, bool down) {
    for (const auto& c : o.Components())
        if (c->enabled) down ? c->OnPointerDown(e) : c->OnPointerUp(e);
}

}  // namespace

std::vector<UiElement*> UiSystem::Elements() {
    std::vector<Canvas*> canvases;
    for (SceneObject* o : DrawList::SceneObjects())
        if (Canvas* c = o->GetComponent<Canvas>(); c && c->enabled) {
            // Nested canvases are drawn with the one they sit in.
            const Transform* parent = o->transform().Parent();
            if (!parent || !parent->Object().GetComponentInParent<Canvas>()) canvases.push_back(c);
        }
    std::stable_sort(canvases.begin(), canvases.end(), [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
    std::vector<UiElement*> out;
    for (Canvas* c : canvases) Collect(c->Object(), out);
    return out;
}

UiElement* UiSystem::HitTest(glm::vec2 point) {
    const std::vector<UiElement*> all = Elements();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->raycastTarget && (*it)->BlocksRaycasts() && (*it)->Rect().Contains(point)) return *it;
    return nullptr;
}

UiElement* UiSystem::PressedElement() const { return pressedObject_ ? pressed_ : nullptr; }

void UiSystem::SampleInput() {
    const glm::vec2 at = Input::PointerPosition();
    if (!pressedObject_) pressed_ = nullptr;

    if (Input::PointerDown(0)) {
        UiElement* hit = HitTest(at);
        pointerOnUi_ = hit != nullptr;
        for (UiElement* e : Elements())
            if (auto* field = dynamic_cast<TextInput*>(e); field && field != hit) field->focused = false;
        if (hit && hit->interactive && hit->Interactable()) {
            pressed_ = hit;
            pressedObject_ = &hit->Object();
            hit->pressed_ = true;
            hit->Pressed(at);
            Deliver(hit->Object(), {at, 0, &hit->Object(), true}, true);
        }
    } else if (UiElement* p = PressedElement(); p && Input::PointerHeld(0)) {
        p->Dragged(at);
    }

    if (Input::PointerUp(0)) {
        if (UiElement* p = PressedElement()) {
            const bool inside = p->Rect().Contains(at);
            p->pressed_ = false;
            p->Released(at, inside);
            Deliver(p->Object(), {at, 0, &p->Object(), inside}, false);
        }
        pressed_ = nullptr;
        pressedObject_ = ObjectRef();
        pointerOnUi_ = false;
    }

    // A press held by the UI does not turn the camera, unless it is on a look area.
    if (pointerOnUi_ && !dynamic_cast<LookArea*>(PressedElement())) {
        Input::FeedAxis("Mouse X", 0);
        Input::FeedAxis("Mouse Y", 0);
    }

    const std::string typed = TextEntry::Take();
    for (UiElement* e : Elements())
        if (auto* field = dynamic_cast<TextInput*>(e); field && field->focused) {
            field->Type(typed);
            if (Input::KeyPressed(8)) field->Backspace();
            if (Input::KeyPressed(13)) field->Submit();
        }
}

void UiSystem::Render() {
    for (UiElement* e : Elements()) e->Draw();
}

}  // namespace kv
