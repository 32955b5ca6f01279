#pragma once
// The world viewer (`kavelt --view`): a flying camera over the game scene's terrain. It stops at
// solid ground and rises out of it when it starts inside.
#include "app/CommandLine.h"

namespace kv {

class Runtime;

// Adds the viewer's camera (at --at, looking along --look) and its touch controls to the scene.
void AddViewer(Runtime& rt, const CommandLine& cl);

}  // namespace kv
