#pragma once
// The main menu: a new world under a fresh name, or the world played last. Either shows the
// loading screen and opens the game scene a second later.
#include "platform/Component.h"

namespace kv {

class SceneObject;

class MenuYonetimi : public Behaviour<MenuYonetimi> {
public:
    static constexpr double kLoadDelay = 1;
    static constexpr int kGameSceneIndex = 2;
    static constexpr const char* kNoStoredWorld = "Eski dünya yok";

    SceneObject* loadingpanel = nullptr;  // shown while the switch is pending

    void StartNew();   // the new-world button
    void LoadWorld();  // the continue button
    void LoadIt();     // by name, a second after either

    // Remembers Engine::WorldName as the world played last, then loads the game scene. The name
    // is stored as the world opens, so a run that ends without quitting still continues it.
    static void OpenChosenWorld();

    static void RegisterOperations(Operations<MenuYonetimi>& ops);
};

}  // namespace kv
