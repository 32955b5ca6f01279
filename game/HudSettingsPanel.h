#pragma once
// The settings panel of the game HUD: look sensitivity (slider with its value), fly mode, save,
// resume, sound, auto step, main menu and exit. It is shown and hidden through its CanvasGroup by the camera's MouseLook.
// Other screens add their own buttons below the built-in ones with AddSettingsPanelButton.
#include <string>

namespace kv {

class Button;
class UiElement;
class SceneObject;
class Slider;
class Text;

struct SettingsPanel {
    SceneObject* root = nullptr;  // carries the CanvasGroup
    Slider* sensitivity = nullptr;
    Text* sensitivityValue = nullptr;
    Text* worldSaved = nullptr;  // status line, emptied by MouseLook.ClearText
    Button* flyMode = nullptr;
    Button* save = nullptr;
    Button* resume = nullptr;
    Button* sound = nullptr;     // the sound switch, stored in the preferences
    Button* autoStep = nullptr;  // "Auto step", the player's setting, stored in the preferences
    Button* mainMenu = nullptr;  // saves at once and goes back to the menu
    Button* exit = nullptr;
    int rows = 0;  // button rows in use
};

// The panel under `canvas`, centred; its buttons call the main camera's MouseLook by name.
SettingsPanel BuildSettingsPanel(SceneObject& canvas);

// One more full-width button in the next free row of the panel.
Button* AddSettingsPanelButton(SettingsPanel& panel, const std::string& name, const std::string& label);
// Moves an element made elsewhere into the panel's next row.
void PlaceInNextRow(SettingsPanel& panel, UiElement& element);

}  // namespace kv
