/*
 * A press, or the operation named Toggle, flips one flag and then hands it to the animator and to
 * the arrow text, skipping whichever is absent.
 */
#include "player/HotBarEvent.h"

#include "platform/Animator.h"
#include "platform/SceneObject.h"
#include "platform/ui/Widgets.h"

namespace kv {

void HotBarEvent::OnPointerDown(const PointerEvent&) { Toggle(); }

void HotBarEvent::Toggle() {
    ac = !ac;
    if (_anim) _anim->SetBool("Ac", ac);
    if (transform().ChildCount() == 0) return;
    if (Text* label = transform().Child(0)->Object().GetComponent<Text>()) label->text = ac ? kOpenLabel : kClosedLabel;
}

}  // namespace kv
