#pragma once
// The box that the game's models are built from (creatures, held tools, avatars): a unit cube
// with its own four corners per face, so every face keeps its flat normal.
#include <memory>

#include <glm/glm.hpp>

namespace kv {

class Mesh;

// A new unit box centred on `shift` (e.g. (0, -0.5, 0) hangs it below its origin, so a leg turns
// about its hip).
std::shared_ptr<Mesh> MakeBoxMesh(glm::vec3 shift = glm::vec3(0));

// The unit box centred on its origin, made once and shared.
const std::shared_ptr<Mesh>& SharedBoxMesh();

}  // namespace kv
