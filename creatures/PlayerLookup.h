#pragma once
// How creatures and pickups find the player: the object tagged "Player", else the object that
// carries the player's stats.
namespace kv {

class PlayerSystem;
class SceneObject;

SceneObject* FindPlayerObject();
// The stats on `player`, else on any object; null when the scene has none.
PlayerSystem* FindPlayerStats(SceneObject* player);

}  // namespace kv
