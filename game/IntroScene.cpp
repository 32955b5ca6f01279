#include "game/IntroScene.h"

#include "game/MenuLook.h"
#include "game/MenuScene.h"
#include "game/Sounds.h"
#include "menus/NextScene.h"
#include "platform/Runtime.h"
#include "platform/ui/Widgets.h"

namespace kv {

void BuildIntroScene(Runtime& rt) {
    SceneObject* canvas = AddTitleBackdrop(rt, 60);
    menulook::AddText(rt, canvas, "Intro Hint", "Loading...", {0, -60}, {600, 24}, 18, TextAnchor::MiddleCenter,
                      menulook::kFaint);
    // The music player: it stays when the menu and the game load.
    CreateMusicObject(rt);
    rt.CreateObject("Intro")->AddComponent<NextScene>();
}

}  // namespace kv
