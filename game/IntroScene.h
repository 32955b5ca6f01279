#pragma once
// The title screen ("Intro", build index 0): the game's name over its landscape for two seconds,
// then the menu. It makes the sound object that stays for the whole run.
namespace kv {

class Runtime;

void BuildIntroScene(Runtime& runtime);

}  // namespace kv
