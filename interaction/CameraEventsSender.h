#pragma once
// CameraEventsSender: look and cursor events for the block under the screen centre and under
// the pointer, and the place and remove button actions, which also swing the held tool.
#include <string>

#include "core/VoxelInfo.h"
#include "platform/Component.h"

namespace kv {

class SceneObject;

// The melee swing of the player's weapon component on the same object.
class MeleeSwing {
public:
    virtual ~MeleeSwing() = default;
    virtual void Dal() = 0;
};

class CameraEventsSender : public Behaviour<CameraEventsSender> {
public:
    static constexpr float kCursorRange = 9999.9f;
    static constexpr double kSwingSeconds = 0.1;
    static inline const std::string kSwingParameter = "saldir";

    SceneObject* elde = nullptr;      // the held tool; its animator has "saldir"
    float Range = 0;                  // reach of the look ray and the buttons
    SceneObject* SelectedBlockGraphics = nullptr;  // found by name at creation
    MeleeSwing* hasar = nullptr;      // found on this object at creation
    SceneObject* joystick = nullptr;

    void OnCreate() override;
    void OnFrame() override;

    void AddBlock();
    void DeleteBlock();
    void AddBlockFalse();
    void DeleteBlockFalse();
    void FalseYap();

    static void RegisterOperations(Operations<CameraEventsSender>& ops);

private:
    void LookEvents();
    void CursorEvents();
    void ButtonAction(int mouseButton, bool swingFirst);
    void HideHighlight();
    void SetSwing(bool on);
};

}  // namespace kv
