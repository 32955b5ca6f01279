#include "game/Scenes.h"

#include "game/GameScene.h"
#include "platform/Runtime.h"

namespace kv {

void RegisterScenes(Runtime& runtime) {
    runtime.RegisterScene("Intro", [](Runtime&) {});
    runtime.RegisterScene("Menu", [](Runtime&) {});
    runtime.RegisterScene("Sahne1", BuildGameScene);
}

}  // namespace kv
