/*
 * Takes the scene index when the delayed call fires, not when it is scheduled.
 */
#include "menus/NextScene.h"

#include "platform/Runtime.h"
#include "platform/SceneObject.h"

namespace kv {

void NextScene::OnStart() { CallLater("next", kDelaySeconds); }

void NextScene::next() {
    Runtime& rt = Object().Owner();
    rt.LoadScene(rt.ActiveSceneIndex() + 1);
}

}  // namespace kv
