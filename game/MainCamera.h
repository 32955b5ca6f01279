#pragma once
// The game's main camera (tag "MainCamera"): MouseLook wired to the settings panel, a flashlight
// (off at first) and a torch (on), the three held tools at the lower right, and the start view
// of --look.
#include "game/ToolModels.h"

namespace kv {

class MouseLook;
class Runtime;
class SceneObject;
struct SettingsPanel;

struct MainCamera {
    SceneObject* object = nullptr;
    MouseLook* look = nullptr;
    SceneObject* flashlight = nullptr;
    SceneObject* torch = nullptr;
    HeldTools tools;
};

// `viewDistance`: how far the world is loaded around the player (the far plane, at least 48).
MainCamera BuildMainCamera(Runtime& runtime, float viewDistance);
// The look's slider, value text, status text and panel (the HUD is built after the camera).
void WireMainCamera(MainCamera& camera, const SettingsPanel& settings);

// The frame drawn round the block the camera looks at ("selected block graphics"); the block
// events move it and switch its renderer.
SceneObject* BuildBlockHighlight(Runtime& runtime);

}  // namespace kv
