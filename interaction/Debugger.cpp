/*
 * Reacts to a few keys each frame, counts down to the next autosave and draws the key help. The
 * light keys share ToggleLight, which warns when the holder is unset or has no light. The help box
 * takes its height from kHelpLines, so a line added there needs no change here.
 */
#include "interaction/Debugger.h"

#include "content/storage/ChunkDataFiles.h"
#include "core/Engine.h"
#include "platform/Camera.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "platform/physics/FirstPersonMotor.h"
#include "platform/render/Light.h"
#include "platform/ui/Gui.h"

namespace kv {
namespace {

constexpr float kLeftSpace = 20;
constexpr float kSpaceAboveBox = 200;  // the box starts this far above the bottom of the screen
constexpr float kBoxWidth = 190;
constexpr float kLineHeight = 21;
constexpr float kPadding = 6;

}  // namespace

void Debugger::OnFrame() {
    if (Input::KeyPressed(' ') && Time::realTime > kMotorDelay) {
        if (auto* motor = Object().GetComponent<FirstPersonMotor>())
            motor->enabled = true;
        else
            Log::Warning("Kavelt: Debugger: \"" + Object().name + "\" has no character motor to enable.");
    }
    if (Input::KeyPressed('v')) ChunkDataFiles::SaveAllChunksInstant();
    if (Input::KeyPressed('f')) ToggleLight(Flashlight, "Flashlight");
    if (Input::KeyPressed('t')) ToggleLight(Torch, "Torch");
    // The save waits for the first frame that finds the timer below zero, so the gap is slightly
    // over kAutosaveSeconds.
    if (saveTimer < 0) {
        saveTimer = kAutosaveSeconds;
        Engine::SaveWorld();
    } else {
        saveTimer -= static_cast<float>(Time::frameTime);
    }
}

void Debugger::ToggleLight(SceneObject* holder, const char* what) {
    Light* light = holder ? holder->GetComponent<Light>() : nullptr;
    if (!light) {
        Log::Warning(std::string("Kavelt: Debugger: ") + what + " has no light to toggle.");
        return;
    }
    light->enabled = !light->enabled;
}

void Debugger::OnGuiPass() {
    if (!ShowGUI) return;
    // 20 pixels in from the left; the box fills the last 200 pixels of the screen's height.
    const float top = static_cast<float>(Screen::height) - kSpaceAboveBox;
    // Seven lines give 6 * 2 + 21 * 7 = 159 pixels, which fits the 200 below top; a ninth line
    // would need 201 and run off the screen.
    const float height = kPadding * 2 + kLineHeight * static_cast<float>(kHelpLines.size());
    Gui::Box({kLeftSpace, top, kBoxWidth, height});
    Gui::Name("Key help");
    float y = top + kPadding;
    for (const std::string& line : kHelpLines) {
        Gui::Label({kLeftSpace + kPadding, y, kBoxWidth - 2 * kPadding, kLineHeight}, line);
        y += kLineHeight;
    }
}

}  // namespace kv
