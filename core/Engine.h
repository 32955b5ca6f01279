#pragma once
// Engine: the voxel world's settings and the current world. Its editor fields (prefix l) are
// checked and published as statics when it is created; the statics are what all code reads.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "core/EngineSettings.h"
#include "core/Index.h"
#include "core/VoxelEnums.h"
#include "core/VoxelInfo.h"
#include "platform/Component.h"

namespace kv {

class ChunkManager;
class SceneObject;
class Voxel;
class WorldStore;
struct Ray;

class Engine : public Behaviour<Engine>, public EngineSettings {
public:
    // The editor fields are those of EngineSettings.

public:
    // Published settings.
    static inline std::string BlocksPath;
    static inline std::vector<SceneObject*> Blocks;
    static inline int HeightRange = 0;
    static inline int ChunkSpawnDistance = 0;
    static inline int ChunkSideLength = 0;
    static inline int ChunkDespawnDistance = 0;
    static inline float TextureUnit = 0;
    static inline float TexturePadding = 0;
    static inline int TargetFPS = 0;
    static inline int MaxChunkSaves = 0;
    static inline int MaxChunkDataRequests = 0;
    static inline bool ShowBorderFaces = false;
    static inline bool GenerateColliders = false;
    static inline bool SendCameraLookEvents = false;
    static inline bool SendCursorEvents = false;
    static inline bool EnableMultiplayer = false;
    static inline bool MultiplayerTrackPosition = false;
    static inline bool SaveVoxelData = false;
    static inline bool GenerateMeshes = false;
    static inline float ChunkTimeout = 0;
    static inline bool EnableChunkTimeout = false;
    static inline int SquaredSideLength = 0;

    // World context.
    static inline std::string WorldName;
    static inline std::string WorldPath;
    static inline int WorldSeed = 0;
    static inline SceneObject* KaveltNetwork = nullptr;
    static inline Engine* EngineInstance = nullptr;
    static inline ChunkManager* ChunkManagerInstance = nullptr;
    // The storage of the world, wired in where the scene is put together; none: nothing is saved.
    static inline WorldStore* Store = nullptr;
    static inline glm::vec3 ChunkScale{1, 1, 1};
    static inline bool Initialized = false;
    // Bumped whenever Blocks is published again, so tables derived from it are rebuilt.
    static inline std::uint64_t BlocksVersion = 0;

    static constexpr int kNoCollideLayer = 26;
    static constexpr const char* kNoCollideLayerName = "KaveltNoCollide";

    void OnCreate() override;
    void OnDestroyed() override;

    static void SetWorldName(const std::string& worldName);
    static void GetSeed();
    // Makes sure the seed file holds WorldSeed durably (reading or creating it as GetSeed does)
    // before any region of the world is written; false, logged, when it cannot. Region data
    // without its seed would meet newly generated terrain of another seed.
    static bool MakeSeedDurable();
    // True when the seed file is known to hold WorldSeed (no file is looked at).
    static bool SeedIsDurable();
    // The seed a damaged seed file stands for: a hash of its content whose value is fixed here
    // (FNV-1a, 32 bits), so every build gives the world the same terrain. 1 … 65534.
    static int SeedFromDamagedFile(const std::string& content);
    // The seed a seed file's content holds: a whole decimal number other than 0, white space
    // around it allowed; none otherwise.
    static std::optional<int> ParseSeedText(const std::string& text);
    // A seed file larger than this is unreadable: a seed is a few digits.
    static constexpr std::size_t kLargestSeedFile = 64 * 1024;
    static void SaveWorld();
    static bool SaveWorldInstant();  // false when something could not be written

    static SceneObject* GetVoxelTemplate(std::uint16_t voxelId);
    static Voxel* GetVoxelType(std::uint16_t voxelId);

    // The atlas tile of a block face; (0, 0) with a warning for a block without textures.
    static glm::vec2 GetTextureOffset(std::uint16_t voxel, Facing facing);

    static Index PositionToChunkIndex(glm::vec3 position);
    static SceneObject* PositionToChunk(glm::vec3 position);
    static std::optional<VoxelInfo> PositionToVoxelInfo(glm::vec3 position);
    static glm::vec3 VoxelInfoToPosition(const VoxelInfo& voxelInfo);

    // The voxel a physics ray hits first and the cell in front of the hit face; none when the
    // ray hits nothing or a collider that is not a chunk's. With ignoreTransparent, a hit on a
    // block that is not solid continues straight down from half a unit below the hit point.
    static std::optional<VoxelInfo> VoxelRaycast(glm::vec3 origin, glm::vec3 direction, float range,
                                                 bool ignoreTransparent);
    static std::optional<VoxelInfo> VoxelRaycast(const Ray& ray, float range, bool ignoreTransparent);

    // The seed file of the current world.
    static std::string SeedFilePath() { return WorldPath + "seed"; }

private:
    static void UpdateWorldPath();
    // The material check of every block type; false when an entry without a Voxel ends initialization.
    bool CheckMaterialIndices();
    static void RefreshVoxelTypes();
};

}  // namespace kv
