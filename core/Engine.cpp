/*
 * Publishes the editor settings as statics when the engine object is created, keeps the seed and
 * folder of the current world, and turns positions and voxel ids into chunks, voxels and block
 * types. OnCreate copies the fields first and then checks the published values, so its checks rely
 * on the block cache already being built. Voxel lookups go through that cache, which runs parallel
 * to Blocks. The seed functions share a record of what the seed file was last known to hold;
 * MakeSeedDurable uses it to decide whether regions may be written.
 */
#include "core/Engine.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <variant>

#include "core/Chunk.h"
#include "core/ChunkManager.h"
#include "core/Voxel.h"
#include "core/WorldStore.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/PhysicsLayers.h"
#include "platform/Random.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"

namespace kv {
namespace {

// Voxel components of Blocks, looked up once per block table.
std::vector<Voxel*> g_voxelTypes;
// The table the cache was built from and its length then; GetVoxelType compares both and rebuilds
// the cache when either differs.
const std::vector<SceneObject*>* g_voxelTypesOf = nullptr;
std::size_t g_voxelTypesSize = 0;

// Logs and asks for a debug pause, but does not stop the caller: each check decides for itself
// whether start-up ends.
void ConfigError(const std::string& text) {
    Log::Error(text);
    RequestDebugPause();
}

}  // namespace

void Engine::RefreshVoxelTypes() {
    // One slot per block, so a voxel id indexes both tables. A slot stays null when the block
    // entry is empty or has no Voxel component.
    g_voxelTypes.assign(Blocks.size(), nullptr);
    for (std::size_t i = 0; i < Blocks.size(); ++i)
        if (Blocks[i]) g_voxelTypes[i] = Blocks[i]->GetComponent<Voxel>();
    g_voxelTypesOf = &Blocks;
    g_voxelTypesSize = Blocks.size();
}

void Engine::OnCreate() {
    EngineInstance = this;
    ChunkManagerInstance = Object().GetComponent<ChunkManager>();
    lWorldName = WorldName;
    UpdateWorldPath();

    Blocks = lBlocks;
    for (const EngineSetting& setting : EngineSettingTable()) {
        // Entries with copiedAtStart off are published by a rule of their own, not by this copy.
        if (!setting.copiedAtStart) continue;
        // A binding pairs a field and a static of the same type, so one generic lambda serves each
        // alternative of the variant.
        std::visit([this](const auto& b) { *b.published = this->*b.field; }, setting.value);
    }
    SquaredSideLength = lChunkSideLength * lChunkSideLength;
    // Must follow the assignment of Blocks and precede CheckMaterialIndices, which indexes the
    // cache without checking its size.
    RefreshVoxelTypes();
    ++BlocksVersion;

    // Without a store nothing is saved, so there are no tables to reset.
    if (Store) Store->ResetTables();

    // Zero, negative and tiny values switch the timeout off. ChunkTimeout then keeps its earlier
    // value, so readers have to look at EnableChunkTimeout first.
    if (lChunkTimeout <= 0.00001f) {
        EnableChunkTimeout = false;
    } else {
        EnableChunkTimeout = true;
        ChunkTimeout = lChunkTimeout;
    }

    const std::string& layer26 = PhysicsLayers::Name(kNoCollideLayer);
    if (!layer26.empty() && layer26 != kNoCollideLayerName)
        Log::Warning("Kavelt: Layer 26 is reserved for Kavelt; it is automatically set to ignore collision with all layers.");
    for (int layer = 0; layer < 31; ++layer) PhysicsLayers::SetLayersCollide(layer, kNoCollideLayer, false);

    // Ends start-up here, because the next check reads Blocks[0].
    if (Blocks.empty()) {
        ConfigError("Kavelt: The blocks array is empty! Use the Block Editor to update the blocks array.");
        return;
    }
    if (!Blocks[0])
        ConfigError("Kavelt: Cannot find the empty block template (id 0)!");
    else if (!Blocks[0]->GetComponent<Voxel>())
        ConfigError("Kavelt: Voxel id 0 does not have the Voxel component attached!");

    // Reported without ending start-up, which is why PositionToChunkIndex guards its own division.
    if (ChunkSideLength < 1) ConfigError("Kavelt: Chunk side length must be greater than 0!");
    if (ChunkSpawnDistance <= 0) {
        ChunkSpawnDistance = 0;
        Log::Warning("Kavelt: Chunk spawn distance is 0. No chunks will spawn!");
    }
    if (HeightRange < 0) {
        HeightRange = 0;
        Log::Warning("Kavelt: Chunk height range can't be a negative number! Setting chunk height range to 0.");
    }
    if (MaxChunkDataRequests < 0) {
        MaxChunkDataRequests = 0;
        Log::Warning("Kavelt: Max chunk data requests can't be a negative number! Setting max chunk data requests to 0.");
    }
    // An entry without a Voxel returns before Initialized is set; a material index out of range is
    // reported but lets start-up go on.
    if (!CheckMaterialIndices()) return;

    if (GraphicsSettings::antiAliasing > 0)
        Log::Warning("Kavelt: Anti-aliasing is enabled. This may cause seam lines to appear between blocks. If you see lines between blocks, try disabling anti-aliasing, switching to deferred rendering path, or adding some texture padding in the engine settings.");
    Initialized = true;
}

bool Engine::CheckMaterialIndices() {
    // Stays 0 when there is no chunk manager, template or renderer; then even material index 0 is
    // reported as too high.
    int materials = 0;
    if (ChunkManagerInstance && ChunkManagerInstance->ChunkObject)
        if (auto* r = ChunkManagerInstance->ChunkObject->GetComponent<Renderer>())
            materials = static_cast<int>(r->materials.size());
    for (std::uint16_t i = 0; i < Blocks.size(); ++i) {
        if (!Blocks[i]) continue;
        Voxel* v = g_voxelTypes[i];
        if (!v) {
            ConfigError("Kavelt: Voxel id " + std::to_string(i) + " does not have the Voxel component attached!");
            return false;
        }
        if (v->VSubmeshIndex < 0)
            ConfigError("Kavelt: Voxel " + std::to_string(i) +
                        " has a material index lower than 0! Material index must be 0 or greater.");
        // Indices count from 0: with 2 materials, 0 and 1 pass and 2 is reported.
        if (v->VSubmeshIndex > materials - 1)
            ConfigError("Kavelt: Voxel " + std::to_string(i) + " uses material index " +
                        std::to_string(v->VSubmeshIndex) + ", but the chunk template only has " +
                        std::to_string(materials) +
                        " material(s) attached. Set a lower material index or attach more materials to the chunk template.");
        if (i == 65535) break;  // the counter is 16 bits wide
    }
    return true;
}

void Engine::OnDestroyed() {
    // If a newer engine has already taken the static, destroying the older one must not clear it.
    if (EngineInstance == this) EngineInstance = nullptr;
}

// The closing slash matters: SeedFilePath appends the file name directly.
void Engine::UpdateWorldPath() { WorldPath = Files::DataFolder() + "/../Worlds/" + WorldName + "/"; }

void Engine::SetWorldName(const std::string& worldName) {
    WorldName = worldName;
    // 0 stands for "no seed yet", so the next GetSeed reads or creates the seed of the new world
    // instead of keeping the old one.
    WorldSeed = 0;
    UpdateWorldPath();
}

std::optional<int> Engine::ParseSeedText(const std::string& text) {
    std::size_t b = text.find_first_not_of(" \t\r\n");
    std::size_t e = text.find_last_not_of(" \t\r\n");
    if (b == std::string::npos) return std::nullopt;
    std::string_view digits(text.data() + b, e - b + 1);
    int value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole trimmed text must be the number: " 42\n" gives 42, while "42x", "+5", "0" and a
    // value too large for int give none.
    if (ec != std::errc() || end != digits.data() + digits.size() || value == 0) return std::nullopt;
    return value;
}

namespace {

// The seed file and the seed it was last known to hold on disk: then region writes may go on.
struct DurableSeed {
    // Compared with SeedFilePath, so after a change of world the record no longer matches and
    // needs no clearing.
    std::string path;
    int seed = 0;
};
DurableSeed g_durableSeed;

// What became of the seed file. In each case WorldSeed is not 0 afterwards, but only durable means
// the file is known to hold it.
enum class SeedFile { durable, unreadable, unwritten };

// GetSeed's work; says whether the file now holds WorldSeed.
SeedFile ReadOrCreateSeed(const std::string& path) {
    // A link where the seed belongs is never followed (nor replaced): it counts as unreadable.
    if (FileResult<Files::EntryType> type = Files::TypeOf(path); !type || *type.value != Files::EntryType::Missing) {
        // Also reached when the type check itself fails, so a new seed is written only where the
        // file is known to be missing.
        FileResult<Files::Content> file = Files::ReadRegularFile(path, Engine::kLargestSeedFile);
        if (!file) {
            Log::Error("Kavelt: Cannot read the seed file: " + file.error);
            // Go on with a seed in memory and leave the file alone.
            while (Engine::WorldSeed == 0) Engine::WorldSeed = Random::Range(0, 65535);
            return SeedFile::unreadable;
        }
        const std::string& text = file.value->bytes;
        if (std::optional<int> seed = Engine::ParseSeedText(text)) {
            Engine::WorldSeed = *seed;
        } else {
            // Keep the file as it is, and derive a stable seed from it so the world's
            // terrain stays the same from run to run and from build to build.
            const int derived = Engine::SeedFromDamagedFile(text);
            Log::Error("Kavelt: The seed file " + path + " does not hold a whole number other than 0; using seed " +
                       std::to_string(derived) + " derived from its content.");
            Engine::WorldSeed = derived;
        }
        // A damaged file counts as durable too: the same content yields the same seed in each run.
        g_durableSeed = {path, Engine::WorldSeed};
        return SeedFile::durable;
    }
    while (Engine::WorldSeed == 0) Engine::WorldSeed = Random::Range(0, 65535);
    // The folder has to exist before the file can be written. On failure the seed stays in memory
    // and the durable record is left unchanged.
    if (FileStatus st = Files::CreateFolders(Engine::WorldPath); !st) {
        Log::Error("Kavelt: Cannot create the world folder: " + st.error);
        return SeedFile::unwritten;
    }
    if (FileStatus st = Files::WriteText(path, std::to_string(Engine::WorldSeed)); !st) {
        Log::Error("Kavelt: Cannot write the seed file: " + st.error);
        return SeedFile::unwritten;
    }
    g_durableSeed = {path, Engine::WorldSeed};
    return SeedFile::durable;
}

}  // namespace

// Bytes are taken as unsigned so that values above 127 hash alike on every platform. The remainder
// is 0 to 65533, and adding 1 keeps the result off 0, which means "no seed". For the content "a"
// the hash is 3826002220, the remainder 61766 and the seed 61767. Changing a constant would change
// the terrain of worlds that rely on this.
int Engine::SeedFromDamagedFile(const std::string& content) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char byte : content) {
        hash ^= byte;
        hash *= 16777619u;
    }
    return static_cast<int>(hash % 65534u) + 1;
}

void Engine::GetSeed() { ReadOrCreateSeed(SeedFilePath()); }

bool Engine::SeedIsDurable() {
    // Compares memory only. A seed changed since the last read or write fails the comparison, as
    // does another world's path.
    return WorldSeed != 0 && g_durableSeed.path == SeedFilePath() && g_durableSeed.seed == WorldSeed;
}

bool Engine::MakeSeedDurable() {
    if (SeedIsDurable()) return true;
    const std::string path = SeedFilePath();
    // Taken before the call below, which overwrites WorldSeed with what the file holds.
    const int inMemory = WorldSeed;
    const SeedFile state = ReadOrCreateSeed(path);
    if (state != SeedFile::durable) {
        Log::Error("Kavelt: The seed of world \"" + WorldName + "\" is not saved in " + path +
                   "; no region of the world is written until it is.");
        return false;
    }
    if (inMemory != 0 && inMemory != WorldSeed) {
        // Chunks were generated with another seed than the one the file holds: their regions
        // would not meet the rest of the world.
        Log::Error("Kavelt: The seed file " + path + " holds the seed " + std::to_string(WorldSeed) +
                   ", but this run generated terrain with " + std::to_string(inMemory) +
                   "; no region of the world is written.");
        // Put back so the rest of the run generates terrain matching what is already there. With 7
        // in memory and 42 in the file, the record holds 42 and WorldSeed 7, so SeedIsDurable
        // stays false and later calls are refused as well.
        WorldSeed = inMemory;
        return false;
    }
    return true;
}

void Engine::SaveWorld() {
    // The save runs as a routine on the engine object, so it needs a live instance as well as a
    // store; without either the call does nothing.
    if (EngineInstance && Store) EngineInstance->StartRoutine(Store->SaveAll());
}

// Returns false without a store, too.
bool Engine::SaveWorldInstant() { return Store && Store->SaveAllInstant(); }

SceneObject* Engine::GetVoxelTemplate(std::uint16_t voxelId) {
    // 65535 is treated as id 0, here and in GetVoxelType.
    if (voxelId == 65535) voxelId = 0;
    if (voxelId < Blocks.size() && Blocks[voxelId]) {
        if (Blocks[voxelId]->GetComponent<Voxel>()) return Blocks[voxelId];
        Log::Error("Kavelt: Voxel id " + std::to_string(voxelId) + " does not have the Voxel component attached!");
    } else {
        Log::Error("Kavelt: Invalid voxel id: " + std::to_string(voxelId));
    }
    // After an error the caller gets block 0, which may itself be null; GetVoxelType gives null
    // instead.
    return Blocks.empty() ? nullptr : Blocks[0];
}

Voxel* Engine::GetVoxelType(std::uint16_t voxelId) {
    if (g_voxelTypesOf != &Blocks || g_voxelTypesSize != Blocks.size()) RefreshVoxelTypes();
    if (voxelId == 65535) voxelId = 0;
    if (voxelId < Blocks.size() && Blocks[voxelId]) {
        if (Voxel* v = g_voxelTypes[voxelId]) return v;
        Log::Error("Kavelt: Voxel id " + std::to_string(voxelId) + " does not have the Voxel component attached!");
    } else {
        Log::Error("Kavelt: Invalid voxel id: " + std::to_string(voxelId));
    }
    return nullptr;
}

glm::vec2 Engine::GetTextureOffset(std::uint16_t voxel, Facing facing) {
    Voxel* type = GetVoxelType(voxel);
    // An invalid id has no type and ends in the same default tile as a block without textures,
    // after GetVoxelType has logged its own error.
    std::optional<glm::vec2> tile =
        type ? FaceTile(type->VTexture, type->VCustomSides, facing) : std::nullopt;
    if (tile) return *tile;
    Log::Warning("Kavelt: Block " + std::to_string(voxel) + " has no defined textures! Using default texture.");
    return {0, 0};
}

Index Engine::PositionToChunkIndex(glm::vec3 position) {
    const int s = ChunkSideLength;
    if (s < 1) return Index(0, 0, 0);  // reported at start-up; never divide by it
    auto axis = [s](float p, float scale) {
        // Rounds to the nearest voxel first, then divides as integers: with side 16 and scale 1,
        // 40.6 becomes 41 and gives chunk 2.
        return static_cast<std::int32_t>(std::nearbyint(p / scale)) / s;
    };
    return Index(axis(position.x, ChunkScale.x), axis(position.y, ChunkScale.y), axis(position.z, ChunkScale.z));
}

SceneObject* Engine::PositionToChunk(glm::vec3 position) {
    Chunk* c = ChunkManager::GetChunkComponent(PositionToChunkIndex(position));
    return c ? &c->Object() : nullptr;
}

std::optional<VoxelInfo> Engine::PositionToVoxelInfo(glm::vec3 position) {
    SceneObject* obj = PositionToChunk(position);
    if (!obj) return std::nullopt;
    Chunk* chunk = obj->GetComponent<Chunk>();
    // The object was reached through its Chunk, so the component is there to be found.
    return VoxelInfo(chunk->PositionToVoxelIndex(position), chunk);
}

glm::vec3 Engine::VoxelInfoToPosition(const VoxelInfo& voxelInfo) {
    // The index serves as a position in the chunk's local space, and the transform carries it into
    // the world. The info must have a chunk.
    return voxelInfo.chunk->transform().TransformPoint(voxelInfo.index.ToVector3());
}

}  // namespace kv
