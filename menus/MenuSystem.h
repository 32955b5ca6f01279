#pragma once
// The create-world form: the typed name, once it can be a folder name, becomes the world that
// the game scene opens.
#include <string>

#include "platform/Component.h"

namespace kv {

class SceneObject;
class Text;
class TextInput;

class MenuSystem : public Behaviour<MenuSystem> {
public:
    static inline const std::string kEmptyNameWarning = "World Name Not Be Null!";
    static constexpr const char* kGameSceneName = "Sahne1";

    TextInput* worldname = nullptr;       // what the player typed
    Text* warningtext = nullptr;          // why the name was refused
    SceneObject* loadingpanel = nullptr;  // shown once the name is taken

    void CreateWorld();  // the form's create button (and Enter in the field)

    static void RegisterOperations(Operations<MenuSystem>& ops) { ops.Add("CreateWorld", &MenuSystem::CreateWorld); }
};

}  // namespace kv
