/*
 * Takes a chunk from seed to finished flags: it obtains a nonzero world seed, finds the Chunk on
 * the same object, runs the derived generator's fill, then sets Empty and VoxelsDone.
 */
#include "content/terrain/TerrainGenerator.h"

#include <algorithm>

#include "core/Chunk.h"
#include "core/Engine.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"

namespace kv {

void TerrainGenerator::InitializeGenerator() {
    while (Engine::WorldSeed == 0) Engine::GetSeed();
    seed = Engine::WorldSeed;
    chunk = Object().GetComponent<Chunk>();
    if (!chunk) {
        Log::Error("Kavelt: A terrain generator on \"" + Object().name + "\" has no chunk to fill.");
        return;
    }
    knownEmpty_.reset();
    // Generators that take prepared voxels may swap in a whole array, so allocation is left to
    // them.
    if (!TakesPreparedVoxels()) chunk->EnsureVoxelData();
    GenerateVoxelData();
    chunk->EnsureVoxelData();
    const auto& data = chunk->VoxelData;
    chunk->Empty = knownEmpty_ ? *knownEmpty_ : std::all_of(data.begin(), data.end(), [](std::uint16_t v) { return v == 0; });
    knownEmpty_.reset();
    chunk->VoxelsDone = true;
}

}  // namespace kv
