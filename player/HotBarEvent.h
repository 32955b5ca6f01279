#pragma once
// HotBarEvent: the hotbar's open/close toggle; its first child's text shows the arrow.
#include <string>

#include "platform/Component.h"

namespace kv {

class Animator;

class HotBarEvent : public Behaviour<HotBarEvent> {
public:
    static inline const std::string kOpenLabel = ">";
    static inline const std::string kClosedLabel = "<";

    bool ac = false;  // open
    Animator* _anim = nullptr;

    void OnPointerDown(const PointerEvent& data) override;
    void Toggle();

    static void RegisterOperations(Operations<HotBarEvent>& ops) { ops.Add("Toggle", &HotBarEvent::Toggle); }
};

}  // namespace kv
