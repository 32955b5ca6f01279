#pragma once
// Game controllers as the input layer sees them: the buttons and axes of SDL's game controller
// layout, and the table that turns them into named axes and actions. The platform knows no game:
// what a button does is the name the game binds it to.
#include <string>
#include <utility>
#include <vector>

namespace kv {

// In SDL's order (SDL_GameControllerButton), so the window passes its numbers straight on.
enum class PadButton : int {
    A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
    DpadUp, DpadDown, DpadLeft, DpadRight, Count
};

// In SDL's order (SDL_GameControllerAxis). Sticks run from -1 to 1 with y up (pushed away from
// the player is positive); triggers from 0 (released) to 1.
enum class PadAxis : int { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

struct PadStickBinding {
    PadAxis x = PadAxis::LeftX, y = PadAxis::LeftY;
    std::string xAxis, yAxis;  // the named axes it feeds
    // Position: the axes are the stick's deflection (as a walking stick); a held movement key wins,
    // and the axes return to 0 once when the stick does. Rate: the deflection times `scale` per
    // real second is added to what else fed the axes this frame (as a look stick).
    enum class Mode { Position, Rate } mode = Mode::Position;
    float scale = 1;
};

struct PadBindings {
    std::vector<std::pair<PadButton, std::string>> buttons;  // held button: the action is held
    std::vector<std::pair<PadAxis, std::string>> triggers;   // trigger past half way: held
    std::vector<PadStickBinding> sticks;
    float deadZone = 0.2f;  // of a stick's deflection, round its centre; the rest is rescaled to 0…1
};

}  // namespace kv
