#pragma once
// Debugger: keyboard helpers for playing on a desktop. Space (once the game has run a few
// seconds) switches the walking motor on, V saves every chunk at once, F and T switch the
// flashlight and the torch, the world autosaves once a minute, and a help box lists the keys.
#include <array>
#include <string>

#include "platform/Component.h"

namespace kv {

class SceneObject;

class Debugger : public Behaviour<Debugger> {
public:
    static constexpr double kMotorDelay = 3;      // real seconds after start-up
    static constexpr float kAutosaveSeconds = 60;
    static inline const std::array<std::string, 7> kHelpLines = {
        "1-9 - select block",  "RMB - place block",     "LMB - remove block", "F - toggle flashlight",
        "T - toggle torch",    "R - toggle speed boost", "V - save world",
    };

    SceneObject* Flashlight = nullptr;  // its light switches with F
    SceneObject* Torch = nullptr;       // its light switches with T
    float saveTimer = kAutosaveSeconds; // seconds until the next autosave
    bool ShowGUI = false;               // show the help box

    void OnFrame() override;
    void OnGuiPass() override;

private:
    static void ToggleLight(SceneObject* holder, const char* what);
};

}  // namespace kv
