#pragma once
// The three hand tools held in view (sword, pickaxe, hammer), each built from a few coloured
// boxes, on a holder at the lower right of the camera that swings with the attack flag.
#include "platform/SceneObject.h"

namespace kv {

struct HeldTools {
    SceneObject* holder = nullptr;  // child of the camera, carries the ToolSwing
    SceneObject* kilic = nullptr;   // sword
    SceneObject* kazma = nullptr;   // pickaxe
    SceneObject* cekic = nullptr;   // hammer
};

// Makes the holder and the three models under `camera` (live objects when the camera is live,
// templates when it is a template). The camera gets an Animator if it has none: its "saldir"
// flag drives the swing. Only the sword is shown at first.
HeldTools CreateHeldTools(SceneObject& camera);

// One tool model under `parent`: an object named after the tool whose children are its boxes.
SceneObject* CreateSwordModel(SceneObject& parent);
SceneObject* CreatePickaxeModel(SceneObject& parent);
SceneObject* CreateHammerModel(SceneObject& parent);

}  // namespace kv
