#include "player/DesktopControls.h"

#include "core/Engine.h"
#include "platform/Camera.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/MouseCapture.h"
#include "platform/Runtime.h"
#include "platform/SceneObject.h"
#include "platform/ui/PointerEvent.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"
#include "player/HotBarEvent.h"
#include "player/InventorySystem.h"
#include "player/MobilePlayerMovement.h"
#include "player/MouseLook.h"

namespace kv {
namespace {

MouseLook* MainLook() { return Camera::main ? Camera::main->Object().GetComponent<MouseLook>() : nullptr; }

}  // namespace

void DesktopControls::OnStart() {
    cursorEvents_ = Engine::SendCursorEvents;
    if (!hotbar) hotbar = Find("Hotbar");
    if (!toggle && hotbar) toggle = hotbar->GetComponentInChildren<HotBarEvent>();
    if (auto* movement = Object().GetComponent<MobilePlayerMovement>()) walkSpeed_ = movement->harekethiz;
}

void DesktopControls::OnDestroyed() {
    if (MouseCapture::Captured()) MouseCapture::Request(false);
    Engine::SendCursorEvents = cursorEvents_;
}

std::vector<InventorySystem*> DesktopControls::Slots() const {
    return hotbar ? hotbar->GetComponentsInChildren<InventorySystem>() : std::vector<InventorySystem*>{};
}

bool DesktopControls::PickSlot(std::size_t index) {
    std::vector<InventorySystem*> slots = Slots();
    if (index >= slots.size()) return false;
    // An open hotbar shows what was picked.
    if (toggle && !toggle->ac) toggle->Toggle();
    InventorySystem& slot = *slots[index];
    const PointerEvent e{Input::PointerPosition(), 0, &slot.Object(), true};
    slot.OnPointerDown(e);
    slot.OnPointerUp(e);
    return true;
}

void DesktopControls::ToggleBoost() {
    auto* movement = Object().GetComponent<MobilePlayerMovement>();
    if (!movement) return;
    boost = !boost;
    movement->harekethiz = boost ? walkSpeed_ * kBoost : walkSpeed_;
    Log::Info(boost ? "Speed boost on" : "Speed boost off");
}

void DesktopControls::OnFrame() {
    auto* movement = Object().GetComponent<MobilePlayerMovement>();
    MouseLook* look = MainLook();
    Mouse(look);
    Keys(movement, look);
}

void DesktopControls::Mouse(MouseLook* look) {
    const bool settingsOpen = look && look->SettingsShown();
    if (settingsOpen && MouseCapture::Captured()) MouseCapture::Request(false);
    // Block clicks reach the world only through the captured mouse, at the screen centre.
    Engine::SendCursorEvents = cursorEvents_ && MouseCapture::Captured();
    if (MouseCapture::Captured() || settingsOpen) return;
    if (!Input::PointerDown(0) && !Input::PointerDown(1)) return;
    // A click in the world (nothing of the HUD, or only the look area, under it) captures.
    UiElement* hit = UiSystem::HitTest(Input::PointerPosition());
    if (hit && !dynamic_cast<LookArea*>(hit)) return;
    MouseCapture::Request(true);
}

void DesktopControls::Keys(MobilePlayerMovement* movement, MouseLook* look) {
    if (Input::KeyPressed(kEscape)) {
        if (MouseCapture::Captured())
            MouseCapture::Request(false);
        else if (look)
            look->OpenSettings();
    }
    if (Input::KeyPressed('r')) ToggleBoost();
    for (int k = 1; k <= 9; ++k)
        if (Input::KeyPressed('0' + k)) PickSlot(static_cast<std::size_t>(k - 1));
    if (!movement) return;
    // A held space keeps jumping at every landing; its release ends that in either mode.
    if (jumpingByKey_ && !Input::KeyHeld(kSpace)) movement->JumpRelease(), jumpingByKey_ = false;
    if (!movement->FlyMode()) {
        if (Input::KeyPressed(kSpace)) movement->JumpHold(), jumpingByKey_ = true;
        return;
    }
    // In the air space rises and Left Shift sinks, as the fly buttons do while held; only the
    // key's own edges touch the flags, so the on-screen buttons keep working beside them.
    if (Input::KeyPressed(kSpace)) movement->Yukari(), risingByKey_ = true;
    if (Input::KeyPressed(kLeftShift)) movement->Asagi(), sinkingByKey_ = true;
    if (risingByKey_ && !Input::KeyHeld(kSpace)) movement->YukariFalse(), risingByKey_ = false;
    if (sinkingByKey_ && !Input::KeyHeld(kLeftShift)) movement->AsagiFalse(), sinkingByKey_ = false;
}

}  // namespace kv
