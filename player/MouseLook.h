#pragma once
// MouseLook: the main camera follows the player at head height and turns with the look axes.
// It owns the settings panel (sensitivity, fly mode, exit), the save button, and what is stored
// when the application quits.
#include <cstdint>
#include <string>

#include "platform/Component.h"
#include "platform/Routine.h"

namespace kv {

class SceneObject;
class Slider;
class Text;

enum class RotationAxes : std::int32_t { MouseXAndY = 0, MouseX = 1, MouseY = 2 };

class MouseLook : public Behaviour<MouseLook> {
public:
    static constexpr float kHeadHeight = 0.85f;
    static constexpr double kQuitSaveDelay = 2;
    static constexpr double kClearAfterSave = 2;
    static constexpr double kClearAfterFlyMode = 0.1;
    // What SaveValues writes in `worldsaved`; the log says why a save failed.
    static inline const std::string kSavedText = "Settings and world saved";
    static inline const std::string kWorldNotSavedText = "The world was not saved (see the log)";
    static inline const std::string kSettingsNotSavedText = "The settings were not saved (see the log)";
    // Set when the save at quit could not write everything; the application reports it.
    static inline bool QuitSaveFailed = false;

    Slider* usersensx = nullptr;
    RotationAxes axes = RotationAxes::MouseXAndY;
    float sensitivityX = 15;
    float sensitivityY = 15;
    Text* xdeger = nullptr;
    SceneObject* settingspanel = nullptr;  // carries a CanvasGroup
    Text* worldsaved = nullptr;
    float minimumY = -60;
    float maximumY = 60;
    SceneObject* pl = nullptr;
    float rotationY = 0;
    bool flymode = false;
    bool opsett = false;
    SceneObject* motor = nullptr;  // the object tagged "Engine"

    void OnStart() override;
    void OnFrame() override;
    void OnQuit() override;

    void SaveValues();
    void Exit();
    void FlyMode();
    void OpenSettings();
    void ClearText();
    void Cikma();  // starts the delayed quit-time save

    bool SettingsShown() const;

    static void RegisterOperations(Operations<MouseLook>& ops);

private:
    void ShowSettings(bool shown);
    Routine CikmaBekle();
};

}  // namespace kv
