/*
 * Builds the player in two steps. The first makes a template with its movement, input, interaction
 * and status components; the second points those components at HUD and camera objects, which must
 * exist by then. Wiring changes only the object it is given, so it belongs before the template is
 * copied.
 */
#include "game/PlayerTemplate.h"

#include "core/ChunkLoader.h"
#include "game/Hud.h"
#include "game/MainCamera.h"
#include "interaction/CameraEventsSender.h"
#include "interaction/ColliderEventsSender.h"
#include "interaction/Debugger.h"
#include "platform/Runtime.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/FirstPersonMotor.h"
#include "platform/ui/Widgets.h"
#include "player/DesktopControls.h"
#include "player/GamepadControls.h"
#include "player/MobilePlayerMovement.h"
#include "player/PlayerSystem.h"
#include "player/YaratikHasar.h"

namespace kv {

SceneObject* MakePlayerTemplate(Runtime& rt) {
    SceneObject* t = rt.CreateTemplate("Player");
    t->tag = "Player";
    auto* body = t->AddComponent<CharacterController>();
    body->height = 1.8f;  // eyes 0.85 above the middle: 1.75 above the feet
    body->radius = 0.4f;
    body->enabled = false;
    t->AddComponent<FirstPersonMotor>();
    // The movement component works on the controller made above, so the body has to be added
    // first.
    t->AddComponent<MobilePlayerMovement>()->cont = body;
    // Before CameraEventsSender: it decides whether this frame's clicks reach the world.
    t->AddComponent<DesktopControls>();
    t->AddComponent<GamepadControls>();
    t->AddComponent<YaratikHasar>();
    t->AddComponent<CameraEventsSender>()->Range = 6;
    t->AddComponent<ColliderEventsSender>();
    t->AddComponent<Debugger>()->ShowGUI = true;
    t->AddComponent<PlayerSystem>()->mpm = t;
    t->AddComponent<ChunkLoader>();
    return t;
}

// Expects an object from MakePlayerTemplate: each component is looked up and used without a null
// check, so removing one there means removing its block here. The pointers stored are borrowed
// from the HUD and the camera.
void WirePlayerTemplate(SceneObject& player, const Hud& hud, const MainCamera& camera) {
    player.GetComponent<MobilePlayerMovement>()->savesucces = hud.saveMessage;

    auto* tools = player.GetComponent<YaratikHasar>();
    tools->kilic = camera.tools.kilic;
    tools->kazma = camera.tools.kazma;
    tools->cekic = camera.tools.cekic;

    auto* events = player.GetComponent<CameraEventsSender>();
    // The sender gets the whole camera object and not a single tool, so the swing doesn't depend
    // on which tool is shown.
    events->elde = camera.object;  // its Animator carries "saldir" to the swing
    events->joystick = hud.joystick;

    auto* debug = player.GetComponent<Debugger>();
    debug->Flashlight = camera.flashlight;
    debug->Torch = camera.torch;

    auto* controls = player.GetComponent<DesktopControls>();
    controls->hotbar = hud.hotbar.root;

    // The joystick is given to this component as well as to the events sender; replace both
    // together.
    auto* stats = player.GetComponent<PlayerSystem>();
    stats->ölümui = hud.deathScreen;
    stats->levelupText = hud.levelUp;
    stats->loadingScreen = hud.loading;
    stats->hasarpanel = hud.damagePanel;
    stats->infopanel = hud.infoPanel;
    stats->etSayisiButton = hud.meatButton;
    stats->sagsuretext = hud.survivalTime;
    stats->aclikText = hud.hunger;
    stats->canText = hud.health;
    stats->expText = hud.experience;
    stats->seviyeText = hud.level;
    stats->aclikuyaritext = hud.hungerWarning;
    stats->joystick = hud.joystick;
}

}  // namespace kv
