#include "game/Scenes.h"

#include "platform/Runtime.h"

namespace kv {

void RegisterScenes(Runtime& runtime) {
    runtime.RegisterScene("Intro", [](Runtime&) {});
    runtime.RegisterScene("Menu", [](Runtime&) {});
    runtime.RegisterScene("Sahne1", [](Runtime& rt) { rt.CreateObject("Engine")->tag = "Engine"; });
}

}  // namespace kv
