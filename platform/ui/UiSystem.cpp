#include "platform/ui/UiSystem.h"

#include <algorithm>

#include "platform/Camera.h"
#include "platform/Input.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Gui.h"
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
    const Runtime* current = Runtime::CurrentOrNull();
    for (Canvas* c : Canvas::Created()) {
        const SceneObject* o = &c->Object();
        // As the draw list sees objects: live and active, in the current runtime.
        if (&o->Owner() != current || o->IsDestroyed() || !o->activeInHierarchy() || !c->enabled) continue;
        // Only the first canvas of an object counted before.
        if (o->GetComponent<Canvas>() != c) continue;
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

SceneObject* UiSystem::WorldHit(glm::vec2 point) {
    const Camera* cam = Camera::main;
    if (!cam || !cam->enabled) return nullptr;
    const Ray ray = cam->RayThroughScreenPoint(point);
    const auto hit = Physics::Raycast(ray.origin, ray.direction, cam->farClipPlane);
    return hit ? hit->object : nullptr;
}

SceneObject* UiSystem::PressWorld(glm::vec2 at) {
    SceneObject* o = WorldHit(at);
    if (o) Deliver(*o, {at, 0, o, true}, true);
    return o;
}

UiElement* UiSystem::PressedElement() const { return primary_.object ? primary_.element : nullptr; }

// One pointer's press, drag and release; every pointer (the mouse or primary finger, and each
// further finger) holds its own press, so a stick and a look area can be held at once.
void UiSystem::Handle(PointerPress& p, glm::vec2 at, bool down, bool held, bool up) {
    if (!p.object) p.element = nullptr;
    if (down) {
        UiElement* hit = HitTest(at);
        p.onUi = hit != nullptr;
        for (UiElement* e : Elements())
            if (auto* field = dynamic_cast<TextInput*>(e); field && field != hit) field->focused = false;
        if (hit && hit->interactive && hit->Interactable()) {
            p.element = hit;
            p.object = &hit->Object();
            hit->pressed_ = true;
            hit->Pressed(at);
            Deliver(hit->Object(), {at, 0, &hit->Object(), true}, true);
        }
        if (!hit || dynamic_cast<LookArea*>(hit)) p.world = PressWorld(at);
    } else if (p.element && held) {
        p.element->Dragged(at);
    }
    if (up) {
        if (p.element) {
            const bool inside = p.element->Rect().Contains(at);
            p.element->pressed_ = false;
            p.element->Released(at, inside);
            Deliver(p.element->Object(), {at, 0, &p.element->Object(), inside}, false);
        }
        if (SceneObject* w = p.world.Get()) Deliver(*w, {at, 0, w, WorldHit(at) == w}, false);
        p = PointerPress{};
    }
}

void UiSystem::SampleInput() {
    Handle(primary_, Input::PointerPosition(), Input::PointerDown(0), Input::PointerHeld(0), Input::PointerUp(0));
    // A press held by the UI does not turn the camera, unless it is on a look area. (Further
    // fingers come after this, so one of them on a look area still turns it.)
    if (primary_.onUi && !dynamic_cast<LookArea*>(PressedElement())) {
        Input::FeedAxis("Mouse X", 0);
        Input::FeedAxis("Mouse Y", 0);
    }
    for (const Input::Touch& t : Input::Touches())
        Handle(touches_[t.id], t.position, t.began, !t.began && !t.ended, t.ended);
    std::erase_if(touches_, [](const auto& entry) {
        return !entry.second.object && !entry.second.onUi && !entry.second.world;
    });

    const std::string typed = TextEntry::Take();
    for (UiElement* e : Elements())
        if (auto* field = dynamic_cast<TextInput*>(e); field && field->focused) {
            field->Type(typed);
            if (Input::KeyPressed(8)) field->Backspace();
            if (Input::KeyPressed(13)) field->Submit();
        }
}

void UiSystem::Render() {
    Gui::SetRecordingWidgets(true);
    for (UiElement* e : Elements()) e->Draw();
    Gui::SetRecordingWidgets(false);
}

}  // namespace kv
