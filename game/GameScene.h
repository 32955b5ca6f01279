#pragma once
// The game scene ("Sahne1"): the object tagged "Engine" with Engine and ChunkManager, the chunk
// template and its two child templates, the block table, and — for headless world runs — an
// object with a ChunkLoader at a given position.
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
};

void BuildGameScene(Runtime& runtime);

// Loads and checks the content files; the error names the file, the entry and the field.
std::optional<std::string> CheckGameContent();

}  // namespace kv
