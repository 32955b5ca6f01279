/*
 * Connects scene names with the functions that build them and adds two report sections. The menus
 * keep their own copies of the scene names and index, which are compared here at compile time. The
 * sections look up the current runtime when they are called, so they describe the scene the run
 * has reached by then.
 */
#include "game/Scenes.h"

#include <string_view>

#include "game/GameScene.h"
#include "game/IntroScene.h"
#include "game/MenuScene.h"
#include "game/ReportSections.h"
#include "menus/MainMenuButton.h"
#include "menus/MenuSystem.h"
#include "menus/MenuYonetimi.h"
#include "menus/loadWorld.h"
#include "platform/Runtime.h"
#include "platform/ui/Widgets.h"

namespace kv {
namespace {

// The menus sit below this layer and name the scenes themselves.
static_assert(kGameScene == MenuYonetimi::kGameSceneIndex);
// string_view compares the characters; comparing the bare pointers would not test the text.
static_assert(std::string_view(kGameSceneName) == MenuSystem::kGameSceneName);
static_assert(std::string_view(kMenuSceneName) == MainMenuButton::kMenuScene);

// Searches the active objects in their order and returns the first match, or null.
template <class T>
T* Find(Runtime& rt) {
    for (SceneObject* o : rt.ActiveObjects())
        if (T* c = o->GetComponent<T>()) return c;
    return nullptr;
}

// The menu as the run left it: the listed worlds in order and the create form's warning.
nlohmann::json MenuSection() {
    Runtime* rt = Runtime::CurrentOrNull();
    loadWorld* list = rt ? Find<loadWorld>(*rt) : nullptr;
    // No list means that the menu is not the current scene, and the section is null. Past this
    // point the runtime is known to exist.
    if (!list) return nullptr;
    nlohmann::json worlds = nlohmann::json::array();
    for (SceneObject* slot : list->Slots()) worlds.push_back(slot->name);
    const MenuSystem* form = Find<MenuSystem>(*rt);
    // A missing form or warning text gives an empty string, so the key is present either way.
    return {{"worlds", worlds}, {"warning", form && form->warningtext ? form->warningtext->text : ""}};
}

}  // namespace

void RegisterScenes(Runtime& runtime) {
    // No index is passed, so keep this order in step with the constants: Intro 0, Menu 1, Sahne1
    // 2.
    runtime.RegisterScene("Intro", BuildIntroScene);
    runtime.RegisterScene(kMenuSceneName, BuildMenuScene);
    runtime.RegisterScene(kGameSceneName, BuildGameScene);
    ReportSections::Register("scene", [] {
        Runtime* rt = Runtime::CurrentOrNull();
        return rt ? nlohmann::json(rt->ActiveSceneName()) : nlohmann::json();
    });
    ReportSections::Register("menu", MenuSection);
}

}  // namespace kv
