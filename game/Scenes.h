#pragma once
// The build list: which scenes exist, with their build indices and names.
namespace kv {

class Runtime;

constexpr int kIntroScene = 0;
constexpr int kMenuScene = 1;
constexpr int kGameScene = 2;
constexpr const char* kMenuSceneName = "Menu";
constexpr const char* kGameSceneName = "Sahne1";

// "Intro" (the title), "Menu", "Sahne1" (the game); the run report gets the scene a run ended in
// and, in the menu, the listed worlds.
void RegisterScenes(Runtime& runtime);

}  // namespace kv
