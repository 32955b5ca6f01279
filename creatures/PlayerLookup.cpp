/*
 * Looks up the player or its stats, trying the cheap direct way before scanning the active
 * objects. Both functions return null when nothing fits, so callers have to check.
 */
#include "creatures/PlayerLookup.h"

#include "platform/Runtime.h"
#include "player/PlayerSystem.h"

namespace kv {

SceneObject* FindPlayerObject() {
    if (SceneObject* p = FindWithTag("Player")) return p;
    for (SceneObject* o : Runtime::Current().ActiveObjects())
        if (o->GetComponent<PlayerSystem>()) return o;
    return nullptr;
}

PlayerSystem* FindPlayerStats(SceneObject* player) {
    // A destroyed object is passed over, and the scan below may still find stats elsewhere.
    if (player && !player->IsDestroyed())
        if (auto* s = player->GetComponent<PlayerSystem>()) return s;
    for (SceneObject* o : Runtime::Current().ActiveObjects())
        if (auto* s = o->GetComponent<PlayerSystem>()) return s;
    return nullptr;
}

}  // namespace kv
