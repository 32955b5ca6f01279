/*
 * Copies the player template into the scene at the position kept in the preferences, then hands
 * the copy to the camera's look component.
 */
#include "player/Spawnet.h"

#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Runtime.h"
#include "platform/SceneObject.h"
#include "player/MobilePlayerMovement.h"
#include "player/MouseLook.h"

namespace kv {

void Spawnet::OnCreate() { MobilePlayerMovement::UseDefaultWorldIfNoneChosen(); }

void Spawnet::OnStart() {
    if (!player) {
        Log::Error("Spawnet: no player template is set");
        return;
    }
    const glm::vec3 at(Prefs::GetFloat("PX"), Prefs::GetFloat("PY"), Prefs::GetFloat("PZ"));
    spawned = Clone(*player, at, player->transform().rotation());
    // A look set beforehand wins over the main camera's; with neither found, the player copy still
    // exists and only a warning is logged.
    if (!look && Camera::main) look = Camera::main->Object().GetComponent<MouseLook>();
    if (look)
        look->pl = spawned;
    else
        Log::Warning("Spawnet: no camera look to follow the player");
}

}  // namespace kv
