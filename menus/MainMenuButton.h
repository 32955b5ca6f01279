#pragma once
// The settings panel's way back to the menu: the world and the player's stored keys are written
// at once, then the menu scene loads. When the world cannot be written the game stays, so that
// nothing placed since the last save is lost, and the button says so.
#include <string>

#include "platform/Component.h"

namespace kv {

class Button;
class SceneObject;

class MainMenuButton : public Behaviour<MainMenuButton> {
public:
    static inline const std::string kLabel = "Main menu";
    static inline const std::string kSaveFailed = "Not saved! Try again";
    static constexpr const char* kMenuScene = "Menu";

    void GoToMainMenu();

    static void RegisterOperations(Operations<MainMenuButton>& ops) {
        ops.Add("GoToMainMenu", &MainMenuButton::GoToMainMenu);
    }
};

// Puts a "Main menu" button on the settings panel (at its bottom centre; move it with SetRect)
// and returns it. The game scene calls this where it builds the panel.
Button* AddMainMenuButton(SceneObject& settingsPanel);

// What the application stores when it quits, stored now: the camera's position, the world's
// name and the player's stats.
void StorePlayerKeys();

}  // namespace kv
