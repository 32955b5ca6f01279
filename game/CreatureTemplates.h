#pragma once
// The creature templates, each built from coloured boxes with its own proportions: lamb
// ("Sheep"), wolf, zombie, cow ("Cow"), spider, pig, goat, chicken and skeleton, and the meat
// pickup that tame creatures drop. Each creature carries a character controller, a trigger
// volume, an animator whose "Kosu" and "Zipla" swing its legs, its parts' renderers (they flash
// red when hit), a sound source with its call, and the "raypos" marker.
#include <array>
#include <string>

#include "platform/SceneObject.h"

namespace kv {

class Runtime;

struct CreatureTemplates {
    SceneObject* kuzu = nullptr;
    SceneObject* kurt = nullptr;
    SceneObject* zombi = nullptr;
    SceneObject* inek = nullptr;
    SceneObject* örümcek = nullptr;
    SceneObject* domuz = nullptr;
    SceneObject* keci = nullptr;
    SceneObject* tavuk = nullptr;
    SceneObject* iskelet = nullptr;
    SceneObject* et = nullptr;  // the meat pickup

    // The nine creatures in the order of the movement component's fields.
    std::array<SceneObject*, 9> All() const { return {kuzu, kurt, zombi, inek, örümcek, domuz, keci, tavuk, iskelet}; }
};

// Makes the templates in the current scene (call from a scene builder or a test).
CreatureTemplates MakeCreatureTemplates(Runtime& rt);

// Makes the templates and puts them into the nine creature fields of the MobilePlayerMovement
// on `playerTemplate`, so each copy of the player spawns them. Logged and skipped when the
// player template has no MobilePlayerMovement.
CreatureTemplates AddCreatureTemplates(Runtime& rt, SceneObject& playerTemplate);

}  // namespace kv
