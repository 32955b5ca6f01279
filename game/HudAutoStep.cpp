/*
 * Makes the settings panel's auto-step button and keeps its text true. A press only runs the
 * player's AutoStep operation; the label component on the same object reads the setting back every
 * frame and rewrites the text, so the button never has to track the state itself.
 */
#include "game/HudAutoStep.h"

#include "game/HudWidgets.h"
#include "platform/Runtime.h"
#include "platform/SceneObject.h"
#include "platform/ui/Widgets.h"
#include "player/MobilePlayerMovement.h"

namespace kv {
namespace {

// Keeps the label on the player's setting, or on the stored one while there is no player.
class AutoStepLabel : public Behaviour<AutoStepLabel> {
public:
    void OnStart() override { on_ = MobilePlayerMovement::StoredAutoStep(); }
    void OnFrame() override {
        if (!player_) player_ = ObjectRef(Runtime::Current().FindWithTag("Player"));  // made after the HUD
        SceneObject* player = player_.Get();
        // With no player or no movement component, on_ keeps its last value.
        if (const auto* m = player ? player->GetComponent<MobilePlayerMovement>() : nullptr) on_ = m->autoStep;
        if (auto* b = Object().GetComponent<Button>()) b->label = on_ ? AutoStepLabels::kOn : AutoStepLabels::kOff;
    }

private:
    ObjectRef player_;
    bool on_ = true;
};

}  // namespace

Button* BuildAutoStepToggle(SceneObject& panel) {
    Runtime& rt = panel.Owner();
    // The child is made the same kind as its panel, template or live object.
    SceneObject* o = panel.IsTemplate() ? rt.CreateTemplate("Auto step") : rt.CreateObject("Auto step");
    o->transform().SetParent(&panel.transform(), false);
    auto* b = o->AddComponent<Button>();
    b->label = MobilePlayerMovement::StoredAutoStep() ? AutoStepLabels::kOn : AutoStepLabels::kOff;
    b->onClick = CallOnTagged<MobilePlayerMovement>("Player", "AutoStep");
    o->AddComponent<AutoStepLabel>();
    return b;
}

}  // namespace kv
