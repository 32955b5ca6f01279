/*
 * Settles which world the main menu opens, then switches to the game scene after a delay. Both
 * buttons leave the name in Engine::WorldName and schedule LoadIt by its registered string; LoadIt
 * takes no argument and picks the name up from there, so it must be set before the delayed call
 * runs.
 */
#include "menus/MenuYonetimi.h"

#include <string>

#include "core/Engine.h"
#include "menus/WorldFolders.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Runtime.h"
#include "platform/SceneObject.h"
#include "platform/Utf8.h"

namespace kv {

void MenuYonetimi::RegisterOperations(Operations<MenuYonetimi>& ops) {
    ops.Add("StartNew", &MenuYonetimi::StartNew);
    ops.Add("LoadWorld", &MenuYonetimi::LoadWorld);
    ops.Add("LoadIt", &MenuYonetimi::LoadIt);
}

void MenuYonetimi::StartNew() {
    if (loadingpanel) loadingpanel->SetActive(true);
    Engine::SetWorldName(WorldFolders::NewWorldName());
    CallLater("LoadIt", kLoadDelay);
}

void MenuYonetimi::LoadWorld() {
    const std::string stored = Prefs::GetString("WorldName");
    if (loadingpanel) loadingpanel->SetActive(true);
    const std::string problem = WorldFolders::NameProblem(stored);
    // With nothing stored, a new world opens without the warning below, since no name was refused.
    if (!stored.empty() && problem.empty()) {
        Engine::SetWorldName(stored);
        CallLater("LoadIt", kLoadDelay);
        return;
    }
    // A stored name that cannot be a folder name never becomes a path; a new world opens instead.
    if (!stored.empty()) Log::Warning("The stored world \"" + Printable(stored) + "\" cannot be opened: " + problem);
    Engine::SetWorldName(WorldFolders::NewWorldName());
    CallLater("LoadIt", kLoadDelay);
    Log::Info(kNoStoredWorld);
}

void MenuYonetimi::LoadIt() { OpenChosenWorld(); }

void MenuYonetimi::OpenChosenWorld() {
    Prefs::SetString("WorldName", Engine::WorldName);
    LoadScene(kGameSceneIndex);
}

}  // namespace kv
