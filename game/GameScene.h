#pragma once
// The game scene ("Sahne1"), in the order its parts need each other: the object tagged "Engine"
// with Engine and ChunkManager (the chunk template, its two child templates and the block table
// beside it), then Spawnet with the player template, the main camera with its look, lights and
// held tools, the block highlight, and the HUD. World runs (the viewer, headless --at) stop
// after the engine and get an object with a ChunkLoader at a given position instead.
#include <optional>
#include <string>

#include <glm/glm.hpp>

namespace kv {

class Runtime;

struct GameSceneOptions {
    static inline std::optional<glm::vec3> loaderPosition;
    // --look: the start view, degrees (x: yaw about +y, 0 along +z; y: pitch, positive looks
    // down), as the camera's Euler angles are. Empty: the game's own start view.
    static inline std::optional<glm::vec2> startLook;
    // Only the world: no player, camera or HUD (the viewer and headless --at runs).
    static inline bool worldOnly = false;
    // Removed chunk objects (and their mesh and collider children) are kept and built again in
    // place for the chunks that come next; off only for the benchmark's baseline.
    static inline bool reuseChunkObjects = true;
};

void BuildGameScene(Runtime& runtime);

// Loads and checks the content files; the error names the file, the entry and the field.
std::optional<std::string> CheckGameContent();

}  // namespace kv
