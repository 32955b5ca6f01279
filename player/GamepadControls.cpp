/*
 * Turns controller input into the same calls the keyboard and on-screen buttons make. BindGamepad
 * names the actions, and OnFrame reads those names each frame and passes them to the settings
 * panel, the hotbar, block editing and movement. The sticks need no code here, because they feed
 * the axes that walking and looking read.
 */
#include "player/GamepadControls.h"

#include "interaction/CameraEventsSender.h"
#include "platform/Camera.h"
#include "platform/Input.h"
#include "platform/SceneObject.h"
#include "player/DesktopControls.h"
#include "player/MobilePlayerMovement.h"
#include "player/MouseLook.h"

namespace kv {

void BindGamepad() {
    PadBindings b;
    b.buttons = {{PadButton::A, pad::kJump},
                 {PadButton::B, pad::kSink},
                 {PadButton::LeftShoulder, pad::kPreviousSlot},
                 {PadButton::RightShoulder, pad::kNextSlot},
                 {PadButton::Start, pad::kSettings}};
    b.triggers = {{PadAxis::LeftTrigger, pad::kRemove}, {PadAxis::RightTrigger, pad::kPlace}};
    b.sticks = {{PadAxis::LeftX, PadAxis::LeftY, "Horizontal", "Vertical", PadStickBinding::Mode::Position, 1},
                {PadAxis::RightX, PadAxis::RightY, "Mouse X", "Mouse Y", PadStickBinding::Mode::Rate, pad::kLookPerSecond}};
    Input::SetPadBindings(std::move(b));
}

// Slots are fetched anew at each step, so a changed hotbar is wrapped by its current count. Picks
// made with the number keys do not move slot.
void GamepadControls::StepSlot(int by) {
    auto* desktop = Object().GetComponent<DesktopControls>();
    if (!desktop) return;
    const auto count = static_cast<std::ptrdiff_t>(desktop->Slots().size());
    if (count == 0) return;
    // The first step lands on either end. After that the index wraps: with 9 slots, 8 + 1 gives 0
    // and 0 - 1 gives 8. Adding count before the second remainder is needed because % keeps the
    // sign of a negative value.
    slot = slot < 0 ? (by > 0 ? 0 : count - 1) : ((slot + by) % count + count) % count;
    desktop->PickSlot(static_cast<std::size_t>(slot));
}

void GamepadControls::OnFrame() {
    if (Input::ActionPressed(pad::kSettings) && Camera::main)
        if (auto* look = Camera::main->Object().GetComponent<MouseLook>()) look->OpenSettings();
    if (Input::ActionPressed(pad::kNextSlot)) StepSlot(1);
    if (Input::ActionPressed(pad::kPreviousSlot)) StepSlot(-1);

    if (auto* events = Object().GetComponent<CameraEventsSender>()) {
        if (Input::ActionPressed(pad::kRemove)) events->DeleteBlock();
        // The release must be passed on as well as the press, since the editing actions are
        // started and ended by separate calls.
        if (Input::ActionReleased(pad::kRemove)) events->DeleteBlockFalse();
        if (Input::ActionPressed(pad::kPlace)) events->AddBlock();
        if (Input::ActionReleased(pad::kPlace)) events->AddBlockFalse();
    }

    auto* movement = Object().GetComponent<MobilePlayerMovement>();
    if (!movement) return;
    if (!movement->FlyMode()) {
        if (Input::ActionPressed(pad::kJump)) movement->Jump();
    } else {
        // rising_ records that this button began the rise, so its release is still handled below
        // if fly mode has ended meanwhile.
        if (Input::ActionPressed(pad::kJump)) movement->Yukari(), rising_ = true;
        if (Input::ActionPressed(pad::kSink)) movement->Asagi(), sinking_ = true;
    }
    // Only the buttons' own edges end a rise or a sink, so the on-screen buttons keep working.
    if (rising_ && !Input::ActionHeld(pad::kJump)) movement->YukariFalse(), rising_ = false;
    if (sinking_ && !Input::ActionHeld(pad::kSink)) movement->AsagiFalse(), sinking_ = false;
}

}  // namespace kv
