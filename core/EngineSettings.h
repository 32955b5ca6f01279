#pragma once
// The voxel engine's settings in one table. Each entry names the key in engine.json, the editor
// field (prefix l) and the static it is published to, once; the copy when Engine is created, the
// loading of engine.json, the reset between tests and the start-up tests all walk this table.
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace kv {

class SceneObject;

// The editor fields of Engine, also what engine.json is read into.
struct EngineSettings {
    std::string lWorldName;
    std::string lBlocksPath;
    std::vector<SceneObject*> lBlocks;
    int lHeightRange = 0;
    int lChunkSpawnDistance = 0;
    int lChunkSideLength = 0;
    int lChunkDespawnDistance = 0;
    float lTextureUnit = 0;
    float lTexturePadding = 0;
    int lTargetFPS = 0;
    int lMaxChunkSaves = 0;
    int lMaxChunkDataRequests = 0;
    bool lShowBorderFaces = false;
    bool lGenerateColliders = false;
    bool lSendCameraLookEvents = false;
    bool lSendCursorEvents = false;
    bool lEnableMultiplayer = false;
    bool lMultiplayerTrackPosition = false;
    bool lSaveVoxelData = false;
    bool lGenerateMeshes = false;
    float lChunkTimeout = 0;
};

struct EngineSetting {
    template <class T>
    struct Binding {
        T EngineSettings::*field;
        T* published;
    };
    using Value = std::variant<Binding<int>, Binding<float>, Binding<bool>, Binding<std::string>>;

    const char* key;    // in engine.json
    const char* field;  // the editor field's name
    Value value;
    // false: Engine publishes it by a rule of its own rather than as a plain copy.
    bool copiedAtStart = true;
};

std::span<const EngineSetting> EngineSettingTable();

}  // namespace kv
