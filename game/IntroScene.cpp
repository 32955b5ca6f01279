#include "game/IntroScene.h"

#include "game/MenuLook.h"
#include "game/MenuScene.h"
#include "menus/NextScene.h"
#include "menus/SesCal.h"
#include "platform/Runtime.h"
#include "platform/ui/Widgets.h"

namespace kv {

void BuildIntroScene(Runtime& rt) {
    SceneObject* canvas = AddTitleBackdrop(rt, 60);
    menulook::AddText(rt, canvas, "Intro Hint", "Loading...", {0, -60}, {600, 24}, 18, TextAnchor::MiddleCenter,
                      menulook::kFaint);
    // The music player: it stays when the menu and the game load.
    rt.CreateObject("Ses")->AddComponent<SesCal>();
    rt.CreateObject("Intro")->AddComponent<NextScene>();
}

}  // namespace kv
