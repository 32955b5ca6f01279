#pragma once
// The custom block shapes, built in code: "cross" (two crossed planes, for plants) and "door"
// (a thin slab). Their texture coordinates address one atlas tile.
#include <string>

#include <glm/glm.hpp>

#include "platform/Mesh.h"

namespace kv {

bool BlockMeshExists(const std::string& name);
// The mesh for a shape textured with the atlas tile at `tile` (column, row) of size `unit`.
// Made once per shape and tile; lives for the whole process.
const Mesh& BlockMesh(const std::string& name, glm::vec2 tile, float unit);

}  // namespace kv
