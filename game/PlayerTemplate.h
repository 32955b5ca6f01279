#pragma once
// The player template that Spawnet copies: tag "Player"; the character controller (disabled
// until the ground probe has seen ground), the first-person motor, MobilePlayerMovement, the
// desktop controls, YaratikHasar, CameraEventsSender, ColliderEventsSender, Debugger,
// PlayerSystem, and the chunk loader that makes the world follow the player.
namespace kv {

class Runtime;
class SceneObject;
struct Hud;
struct MainCamera;

SceneObject* MakePlayerTemplate(Runtime& runtime);

// Points the template's components at the HUD and at the camera's tools and lights.
void WirePlayerTemplate(SceneObject& player, const Hud& hud, const MainCamera& camera);

}  // namespace kv
