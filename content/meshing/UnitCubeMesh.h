#pragma once
// A closed unit cube centred on the origin: the shape of whole-cell colliders.
#include "platform/Mesh.h"

namespace kv {

// 8 shared corners and 12 triangles wound so (b − a) × (c − a) points out of the cube.
// A collider only needs a closed surface, so corners are not split per face.
const Mesh& UnitCubeMesh();

}  // namespace kv
