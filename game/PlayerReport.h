#pragma once
// The "player" section of the run report: where the player stands and how they are.
//   { "position": [x, y, z], "flyMode": false, "grounded": true, "health": 100, "hunger": 50,
//     "experience": 0, "level": 1, "meat": 2, "heldBlock": 0, "tool": "sword", "dead": false }
// Null while there is no player (before it is made, or in a run without one).
#include <nlohmann/json.hpp>

namespace kv {

nlohmann::json PlayerReport();
// Registers PlayerReport as the report's "player" section.
void RegisterPlayerReport();

}  // namespace kv
