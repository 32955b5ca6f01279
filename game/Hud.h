#pragma once
// The game HUD ("HUD" canvas), laid out for a landscape phone and scaled with the window's
// height: the movement stick (bottom left) over a look area that covers the screen, jump or the
// fly buttons, place and remove (bottom right), save and settings (top right), the stats and the
// meat button (top left), the hotbar (right), and the panels and messages that come and go:
// settings, first-run info, damage, death, level-up, hunger warning, save message and the
// loading screen. Buttons call the player's or the camera's operations by name, finding the
// object by tag when pressed.
#include "game/HudHotbar.h"
#include "game/HudSettingsPanel.h"

namespace kv {

class Button;
class HudLoadingProgress;
class SceneObject;
class Text;
struct BlockContent;
class Runtime;

struct Hud {
    SceneObject* canvas = nullptr;
    SceneObject* lookArea = nullptr;
    SceneObject* joystick = nullptr;  // tag "Joystick"
    Button* jump = nullptr;           // tag "Jump"
    Button* flyUp = nullptr;          // tag "Yukari"
    Button* flyDown = nullptr;        // tag "Asagi"
    Button* place = nullptr;
    Button* remove = nullptr;
    Button* save = nullptr;
    Button* settingsButton = nullptr;
    Text* saveMessage = nullptr;  // starts hidden
    SettingsPanel settings;
    SceneObject* meatButton = nullptr;  // its first child is the count
    Text* health = nullptr;
    Text* hunger = nullptr;
    Text* experience = nullptr;
    Text* level = nullptr;
    Text* hungerWarning = nullptr;
    Text* levelUp = nullptr;
    SceneObject* infoPanel = nullptr;  // starts hidden: shown on the first run
    SceneObject* damagePanel = nullptr;
    SceneObject* deathScreen = nullptr;
    Text* survivalTime = nullptr;
    SceneObject* loading = nullptr;  // tag "Loading"
    HudLoadingProgress* loadingProgress = nullptr;
    HudHotbar hotbar;
};

Hud BuildHud(Runtime& runtime, const BlockContent& content);

}  // namespace kv
