#include "menus/MenuSystem.h"

#include "core/Engine.h"
#include "menus/WorldFolders.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Runtime.h"
#include "platform/SceneObject.h"
#include "platform/ui/Widgets.h"

namespace kv {

void MenuSystem::CreateWorld() {
    const std::string name = WorldFolders::Trimmed(worldname ? worldname->text : std::string());
    if (std::string problem = WorldFolders::NameProblem(name); !problem.empty()) {
        if (warningtext) warningtext->text = problem;
        return;
    }
    if (warningtext) warningtext->text.clear();
    // The whole world context, not the name alone: a seed left from the world played before
    // would otherwise be written into the new world's folder and give it the same terrain.
    Engine::SetWorldName(name);
    Prefs::SetString("WorldName", name);
    Log::Info("Creating the world \"" + name + "\" in " + WorldFolders::FolderOf(name));
    if (loadingpanel) loadingpanel->SetActive(true);
    LoadScene(kGameSceneName);
}

}  // namespace kv
