#pragma once
// GamepadControls: play with a game controller. The game's pad bindings (BindGamepad) make the
// left stick walk ("Horizontal"/"Vertical"), the right stick look ("Mouse X"/"Mouse Y") and name
// the buttons' actions; this component acts on those actions: A jumps (in fly mode it rises
// while held, and B sinks), the left trigger removes and the right trigger places the block at
// the cross (held, as the on-screen buttons), the shoulders step through the hotbar, and Start
// opens or closes the settings panel. Sits on the player object.
#include <cstddef>

#include "platform/Component.h"

namespace kv {

// The action names the bindings give and this component reads.
namespace pad {
inline constexpr const char* kJump = "Jump";
inline constexpr const char* kSink = "Sink";
inline constexpr const char* kRemove = "Remove";
inline constexpr const char* kPlace = "Place";
inline constexpr const char* kPreviousSlot = "PreviousSlot";
inline constexpr const char* kNextSlot = "NextSlot";
inline constexpr const char* kSettings = "Settings";
// Look speed: "Mouse X"/"Mouse Y" units per second at full deflection (one unit turns the view
// by the look sensitivity, 15 degrees by default).
inline constexpr float kLookPerSecond = 8;
}  // namespace pad

// Sets Input's pad bindings to the game's table.
void BindGamepad();

class GamepadControls : public Behaviour<GamepadControls> {
public:
    void OnCreate() override { BindGamepad(); }
    void OnFrame() override;

    // The hotbar slot the shoulders last picked; none before the first step.
    std::ptrdiff_t slot = -1;

private:
    void StepSlot(int by);
    bool rising_ = false, sinking_ = false;
};

}  // namespace kv
