#pragma once
// DesktopControls: keyboard and mouse play beside the touch HUD. A click in the world captures
// the mouse for looking; Esc gives it back, and Esc again opens the settings panel. While the
// mouse is captured the left button removes and the right button places the block at the screen
// centre (the cursor events of CameraEventsSender, which are held back otherwise, so a touch or
// a click on the HUD never edits the world). Space jumps, and held keeps jumping (flies up in fly
// mode, Left Shift flies down), R switches a speed boost, 1-9 pick the first nine hotbar slots.
// Sits on the player object, before CameraEventsSender, so the cursor gate is set for its frame.
#include <vector>

#include "platform/Component.h"

namespace kv {

class HotBarEvent;
class InventorySystem;
class MobilePlayerMovement;
class MouseLook;
class SceneObject;

class DesktopControls : public Behaviour<DesktopControls> {
public:
    static constexpr float kBoost = 2;  // walking speed × this while the boost is on
    static constexpr int kEscape = 27;  // SDL key codes
    static constexpr int kSpace = ' ';
    static constexpr int kLeftShift = 1073742049;  // SDL key code of Left Shift

    SceneObject* hotbar = nullptr;  // the slots are below it; the object named "Hotbar" when unset
    HotBarEvent* toggle = nullptr;  // the hotbar's toggle; the one below `hotbar` when unset
    bool boost = false;

    void OnStart() override;
    void OnFrame() override;
    void OnDestroyed() override;

    // The hotbar slots in the order the number keys pick them.
    std::vector<InventorySystem*> Slots() const;
    // Presses and releases slot `index` (0-based) as a finger would; false when there is none.
    bool PickSlot(std::size_t index);
    void ToggleBoost();

private:
    void Keys(MobilePlayerMovement* movement, MouseLook* look);
    void Mouse(MouseLook* look);

    bool cursorEvents_ = false;  // the engine's setting as the scene loaded it
    float walkSpeed_ = 0;
    bool risingByKey_ = false, sinkingByKey_ = false;  // a fly key is down
    bool jumpingByKey_ = false;                          // space is down in walk mode
};

}  // namespace kv
