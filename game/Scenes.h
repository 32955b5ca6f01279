#pragma once
// The build list: which scenes exist, with their build indices and names.
namespace kv {

class Runtime;

constexpr int kIntroScene = 0;
constexpr int kMenuScene = 1;
constexpr int kGameScene = 2;  // "Sahne1"

void RegisterScenes(Runtime& runtime);

}  // namespace kv
