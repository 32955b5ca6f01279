#pragma once
// The "Auto step" switch of the settings panel: its label shows whether walking steps up onto
// one block by itself; pressing it switches the player's setting, which stores it.
#include <string>

namespace kv {

class Button;
class SceneObject;

struct AutoStepLabels {
    static inline const std::string kOn = "Auto step: On";
    static inline const std::string kOff = "Auto step: Off";
};

// A child "Auto step" of `panel` with a Button; place it with the panel's rows.
Button* BuildAutoStepToggle(SceneObject& panel);

}  // namespace kv
