#pragma once
// The generated terrain the physics and creature benchmarks run on: three block types and
// chunks of side 16 with meshes and real colliders (ExampleTerrainGenerator), across × 5 ×
// across chunks from (0, 0, 0), created and meshed by stepping frames of step seconds.
#include "core/ChunkManager.h"
#include "platform/Runtime.h"

namespace kv::bench {

// Needs a physics world on rt for the colliders; returns the chunk manager.
ChunkManager* LoadTerrainWorld(Runtime& rt, int across, double step);

}  // namespace kv::bench
