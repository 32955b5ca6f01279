/*
 * Ties each engine.json key to an editor field and to the Engine static it is published to, as one
 * constant table that other code walks through EngineSettingTable. Engine's OnCreate copies the
 * entries whose copiedAtStart is true and handles chunkTimeout itself. The world name and the
 * block list have no entry here, so OnCreate deals with them separately. The array length is
 * written out: a new setting needs it raised, and a length larger than the list would add entries
 * with null pointers, which that copy would dereference.
 */
#include "core/EngineSettings.h"

#include <array>

#include "core/Engine.h"

namespace kv {

namespace {

// T is deduced from both arguments, so pairing an int field with a float static does not compile.
// T must also be one of the types held by EngineSetting::Value.
template <class T>
EngineSetting::Value Bind(T EngineSettings::*field, T* published) {
    return EngineSetting::Binding<T>{field, published};
}

using E = EngineSettings;

// In the order engine.json is checked, so the first fault reported stays the same.
const std::array<EngineSetting, 19> kTable = {{
    {"chunkSideLength", "lChunkSideLength", Bind(&E::lChunkSideLength, &Engine::ChunkSideLength)},
    {"chunkSpawnDistance", "lChunkSpawnDistance", Bind(&E::lChunkSpawnDistance, &Engine::ChunkSpawnDistance)},
    {"heightRange", "lHeightRange", Bind(&E::lHeightRange, &Engine::HeightRange)},
    {"chunkDespawnDistance", "lChunkDespawnDistance", Bind(&E::lChunkDespawnDistance, &Engine::ChunkDespawnDistance)},
    {"textureUnit", "lTextureUnit", Bind(&E::lTextureUnit, &Engine::TextureUnit)},
    {"texturePadding", "lTexturePadding", Bind(&E::lTexturePadding, &Engine::TexturePadding)},
    {"targetFPS", "lTargetFPS", Bind(&E::lTargetFPS, &Engine::TargetFPS)},
    {"maxChunkSaves", "lMaxChunkSaves", Bind(&E::lMaxChunkSaves, &Engine::MaxChunkSaves)},
    {"maxChunkDataRequests", "lMaxChunkDataRequests", Bind(&E::lMaxChunkDataRequests, &Engine::MaxChunkDataRequests)},
    {"showBorderFaces", "lShowBorderFaces", Bind(&E::lShowBorderFaces, &Engine::ShowBorderFaces)},
    {"generateColliders", "lGenerateColliders", Bind(&E::lGenerateColliders, &Engine::GenerateColliders)},
    {"sendCameraLookEvents", "lSendCameraLookEvents", Bind(&E::lSendCameraLookEvents, &Engine::SendCameraLookEvents)},
    {"sendCursorEvents", "lSendCursorEvents", Bind(&E::lSendCursorEvents, &Engine::SendCursorEvents)},
    {"enableMultiplayer", "lEnableMultiplayer", Bind(&E::lEnableMultiplayer, &Engine::EnableMultiplayer)},
    {"multiplayerTrackPosition", "lMultiplayerTrackPosition",
     Bind(&E::lMultiplayerTrackPosition, &Engine::MultiplayerTrackPosition)},
    {"saveVoxelData", "lSaveVoxelData", Bind(&E::lSaveVoxelData, &Engine::SaveVoxelData)},
    {"generateMeshes", "lGenerateMeshes", Bind(&E::lGenerateMeshes, &Engine::GenerateMeshes)},
    // Published only above the threshold, together with EnableChunkTimeout.
    {"chunkTimeout", "lChunkTimeout", Bind(&E::lChunkTimeout, &Engine::ChunkTimeout), false},
    {"blocksPath", "lBlocksPath", Bind(&E::lBlocksPath, &Engine::BlocksPath)},
}};

}  // namespace

// The span views an array that lives as long as the program, so callers may keep it.
std::span<const EngineSetting> EngineSettingTable() { return kTable; }

}  // namespace kv
