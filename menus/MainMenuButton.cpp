/*
 * Leaves the game in a fixed order: player keys first, then the world, then the menu scene. A
 * failed world save stops before the scene load, though the keys are already written by then.
 * AddMainMenuButton builds the button and ties its click to this sequence.
 */
#include "menus/MainMenuButton.h"

#include "core/Engine.h"
#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Runtime.h"
#include "platform/SceneObject.h"
#include "platform/ui/Widgets.h"
#include "player/MouseLook.h"
#include "player/PlayerSystem.h"

namespace kv {
namespace {

template <class T>
T* FindInScene() {
    Runtime* rt = Runtime::CurrentOrNull();
    if (!rt) return nullptr;
    for (SceneObject* o : rt->ActiveObjects())
        if (T* c = o->GetComponent<T>()) return c;
    return nullptr;
}

}  // namespace

void StorePlayerKeys() {
    if (MouseLook* look = FindInScene<MouseLook>()) {
        const glm::vec3 p = look->transform().position();
        Prefs::SetFloat("PX", p.x);
        Prefs::SetFloat("PY", p.y);
        Prefs::SetFloat("PZ", p.z);
    }
    const Engine* engine = Engine::EngineInstance;
    // The running engine's own name wins; the static one serves when there is no instance.
    Prefs::SetString("WorldName", engine ? engine->lWorldName : Engine::WorldName);
    if (PlayerSystem* stats = FindInScene<PlayerSystem>()) {
        Prefs::SetInt("Tecrübe", stats->tecrübe);
        Prefs::SetInt("Seviye", stats->seviye);
        Prefs::SetInt("EtSayisi", stats->etsayisi);
        // Written only together with the stats, so it stays untouched when no PlayerSystem is
        // active.
        Prefs::SetInt("Giris", 1);
    }
}

void MainMenuButton::GoToMainMenu() {
    StorePlayerKeys();
    // Without an initialized engine the save is skipped and the menu opens directly.
    if (Engine::Initialized && !Engine::SaveWorldInstant()) {
        Log::Error("Main menu: the world could not be saved; staying in the game");
        if (Button* b = Object().GetComponent<Button>()) b->label = kSaveFailed;
        return;
    }
    LoadScene(kMenuScene);
}

Button* AddMainMenuButton(SceneObject& settingsPanel) {
    SceneObject* o = settingsPanel.Owner().CreateObject(MainMenuButton::kLabel);
    o->transform().SetParent(&settingsPanel.transform(), false);
    Button* b = o->AddComponent<Button>();
    b->label = MainMenuButton::kLabel;
    // Anchored to the bottom centre: 220 wide, 48 high, 16 above the edge.
    b->SetRect({0.5f, 0}, {0.5f, 0}, {-110, 16}, {110, 64});
    MainMenuButton* leave = o->AddComponent<MainMenuButton>();
    b->onClick = [leave] { leave->GoToMainMenu(); };
    return b;
}

}  // namespace kv
