#pragma once
// The menu scene ("Menu", build index 1): new world, continue, the create-world form, the
// saved-world list with its delete confirmation, and the loading screen.
#include <glm/glm.hpp>

namespace kv {

class Runtime;
class SceneObject;

void BuildMenuScene(Runtime& runtime);

// Shared by both screens: a canvas with the sky, the ground and the game's name.
SceneObject* AddTitleBackdrop(Runtime& runtime, float titleY);

}  // namespace kv
