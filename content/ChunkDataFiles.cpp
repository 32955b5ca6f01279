/*
 * Stores chunk voxels as text in region files, by way of two shared tables keyed by
 * Index::ToString. SaveData only puts a chunk's text into TempChunkData; WriteLoadedChunks merges
 * that into LoadedRegions and writes the region files. LoadData asks the pending table first and
 * then the region, whose file is read on first use and kept in memory. SaveAllChunksInstant does a
 * whole save in one call, while SaveAllChunks spreads the encoding of the chunks over several
 * frames.
 */
#include "content/ChunkDataFiles.h"

#include <set>
#include <string_view>

#include "content/ChunkDataCodec.h"
#include "content/RegionAddress.h"
#include "content/RegionFileText.h"
#include "core/Chunk.h"
#include "core/ChunkManager.h"
#include "core/Engine.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"

namespace kv {
namespace {

constexpr const char* kSavingDisabled = "Kavelt: Saving is disabled. You can enable it in the Engine Settings.";

// Clears SavingChunks when the resumable save ends — also when its owner is destroyed first, so
// that chunk removal and later saves are not blocked for ever.
struct SavingFlag {
    SavingFlag() { ChunkDataFiles::SavingChunks = true; }
    ~SavingFlag() { ChunkDataFiles::SavingChunks = false; }
    // Not copyable, because the end of a copy would clear the flag while the save still runs.
    SavingFlag(const SavingFlag&) = delete;
    SavingFlag& operator=(const SavingFlag&) = delete;
};

}  // namespace

// Drops pending texts too, so whatever WriteLoadedChunks has not written by then is lost.
void ChunkDataFiles::ResetTables() {
    TempChunkData.clear();
    LoadedRegions.clear();
}

// Returns false, with the chunk untouched, when there is no stored text for it; VoxelsDone is set
// only after stored voxels were filled in.
bool ChunkDataFiles::LoadData() {
    Chunk* chunk = Object().GetComponent<Chunk>();
    if (!chunk) return false;
    std::u16string text = GetChunkData(chunk->ChunkIndex);
    if (text.empty()) return false;
    DecompressData(*chunk, text);
    chunk->VoxelsDone = true;
    return true;
}

void ChunkDataFiles::SaveData() {
    Chunk* chunk = Object().GetComponent<Chunk>();
    if (!chunk) return;
    std::u16string text = CompressData(*chunk);
    // An empty text means the chunk cannot be stored (logged); what was stored before stays.
    if (!text.empty()) WriteChunkData(chunk->ChunkIndex, std::move(text));
}

std::u16string ChunkDataFiles::GetChunkData(const Index& index) {
    std::string key = index.ToString();
    // The pending text is newer than the one in the region file, so it has to win.
    if (auto it = TempChunkData.find(key); it != TempChunkData.end()) return it->second;
    const std::vector<std::u16string>* entries = GetRegionData(GetParentRegion(index));
    if (!entries) return {};
    std::size_t entry = static_cast<std::size_t>(GetChunkRegionIndex(index));
    // The entry is checked against the size because a region may hold fewer entries than expected;
    // an empty result means nothing is stored.
    return entry < entries->size() ? (*entries)[entry] : std::u16string();
}

std::u16string ChunkDataFiles::CompressData(const Chunk& chunk) {
    std::optional<std::u16string> text = kv::CompressData(chunk.VoxelData, chunk.ChunkIndex.ToString());
    // Turns a refused chunk into an empty text, which SaveData tests for. A chunk with voxels
    // encodes to at least one pair, so the two cases cannot be mixed up.
    return text ? std::move(*text) : std::u16string();
}

void ChunkDataFiles::DecompressData(Chunk& chunk, const std::u16string& text) {
    DecompressResult r = kv::DecompressData(text, chunk.VoxelData, chunk.ChunkIndex.ToString());
    // Only ever sets the flag; a text with other contents leaves Empty as it was.
    if (r.empty) chunk.Empty = true;
}

void ChunkDataFiles::WriteChunkData(const Index& index, std::u16string text) {
    // Replaces an earlier pending text of the same chunk, so only the latest save is written.
    TempChunkData[index.ToString()] = std::move(text);
}

// Together with GetParentRegion this gives a chunk its place on disk. Loading and saving both go
// through these two, so a change to either makes existing files read wrongly.
int ChunkDataFiles::GetChunkRegionIndex(const Index& index) { return RegionEntry(index.x, index.y, index.z); }

Index ChunkDataFiles::GetParentRegion(const Index& index) {
    return Index(RegionCoordinate(index.x), RegionCoordinate(index.y), RegionCoordinate(index.z));
}

// The pointer leads into LoadedRegions and is good only until the region is dropped, which
// WriteLoadedChunks does after writing it; GetChunkData therefore copies the entry out.
const std::vector<std::u16string>* ChunkDataFiles::GetRegionData(const Index& region) {
    if (!LoadRegionData(region)) return nullptr;
    return &LoadedRegions[region.ToString()];
}

// Returns false both for a file that does not exist and for one that cannot be read, and logs only
// the second. WriteLoadedChunks has to tell them apart itself.
bool ChunkDataFiles::LoadRegionData(const Index& region) {
    std::string key = region.ToString();
    if (LoadedRegions.contains(key)) return true;
    std::string path = GetRegionPath(region);
    if (!Files::Exists(path)) return false;
    FileResult<std::string> bytes = Files::ReadText(path);
    if (!bytes) {
        Log::Error("Kavelt: Cannot read the region file: " + bytes.error);
        return false;
    }
    LoadedRegions[key] = DecodeRegionFile(*bytes.value, path);
    return true;
}

std::string ChunkDataFiles::GetRegionPath(const Index& region) {
    return Engine::WorldPath + RegionFileName(region.x, region.y, region.z);
}

bool ChunkDataFiles::CreateRegionFile(const Index& region) {
    if (FileStatus st = Files::CreateFolders(Engine::WorldPath); !st) {
        Log::Error("Kavelt: Cannot create the world folder: " + st.error);
        return false;
    }
    if (FileStatus st = Files::WriteText(GetRegionPath(region), NewRegionFile()); !st) {
        Log::Error("Kavelt: Cannot write the region file: " + st.error);
        return false;
    }
    return true;
}

// Returns true only if every region was read and written. All loaded regions are written and then
// dropped, also those loaded just for reading, so a later read takes them from disk again.
bool ChunkDataFiles::WriteLoadedChunks() {
    // Merge the pending chunks into their regions. A region that is new starts as 1000 empty
    // entries in memory; its file is written once, below, with the merged data.
    std::set<std::string> unreadable;
    for (auto it = TempChunkData.begin(); it != TempChunkData.end();) {
        std::optional<Index> index = Index::FromString(it->first);
        if (!index) {
            // A key that is not an index belongs to no region and could never be written.
            it = TempChunkData.erase(it);
            continue;
        }
        Index region = GetParentRegion(*index);
        std::string regionKey = region.ToString();
        if (!LoadRegionData(region)) {
            if (Files::Exists(GetRegionPath(region))) {
                // Never replace a file that could not be read: its chunks would be lost.
                unreadable.insert(regionKey);
                ++it;
                continue;
            }
            LoadedRegions[regionKey].assign(kRegionEntries, std::u16string());
        }
        std::vector<std::u16string>& entries = LoadedRegions[regionKey];
        std::size_t entry = static_cast<std::size_t>(GetChunkRegionIndex(*index));
        // Fills up a short region with empty entries; the ones it has are kept.
        if (entries.size() <= entry) entries.resize(kRegionEntries);
        // The text is moved out before the erase, which destroys the pending entry and gives the
        // next one.
        entries[entry] = std::move(it->second);
        it = TempChunkData.erase(it);
    }
    for (const std::string& key : unreadable)
        Log::Error("Kavelt: The region file of region " + key +
                   " could not be read; its chunks stay unsaved in memory until it can be.");

    bool allWritten = unreadable.empty();
    // With nothing loaded there is nothing to write, so no world folder is created.
    if (!LoadedRegions.empty()) {
        if (FileStatus st = Files::CreateFolders(Engine::WorldPath); !st) {
            Log::Error("Kavelt: Cannot create the world folder: " + st.error);
            // The merged texts have already left the pending table but stay in LoadedRegions, so
            // the next call tries them again.
            return false;
        }
    }
    // A region that could not be written stays loaded, so its data is written by the next save.
    for (auto it = LoadedRegions.begin(); it != LoadedRegions.end();) {
        if (WriteRegionFile(it->first)) {
            it = LoadedRegions.erase(it);
        } else {
            allWritten = false;
            ++it;
        }
    }
    return allWritten;
}

// Gets the path by turning the key back into an index. The region stays loaded here; dropping it
// after a success is left to the caller.
bool ChunkDataFiles::WriteRegionFile(const std::string& regionKey) {
    auto it = LoadedRegions.find(regionKey);
    std::optional<Index> region = Index::FromString(regionKey);
    if (it == LoadedRegions.end() || !region) return false;
    std::string path = GetRegionPath(*region);
    if (FileStatus st = Files::WriteText(path, EncodeRegionFile(it->second, path)); !st) {
        Log::Error("Kavelt: Cannot write the region file: " + st.error);
        return false;
    }
    ++RegionFilesWritten;
    return true;
}

void ChunkDataFiles::SaveAllChunksInstant() {
    if (!Engine::SaveVoxelData) {
        Log::Warning(kSavingDisabled);
        return;
    }
    // Chunks whose object has no ChunkDataFiles component are passed over.
    for (auto& [index, chunk] : ChunkManager::Chunks)
        if (auto* files = chunk->Object().GetComponent<ChunkDataFiles>()) files->SaveData();
    if (WriteLoadedChunks())
        Log::Info("Kavelt: World saved successfully. (Instant)");
    else
        Log::Error("Kavelt: The world could not be saved completely. (Instant)");
}

Routine ChunkDataFiles::SaveAllChunks() {
    if (!Engine::SaveVoxelData) {
        Log::Warning(kSavingDisabled);
        co_return;
    }
    while (SavingChunks) co_await EndOfFrame{};
    // Set right after the wait with no co_await in between, so no other routine can start its own
    // save at this point. It lives until the routine ends or is destroyed.
    SavingFlag saving;
    int count = 0;
    // Chunks may be added or removed while the routine waits for a frame, which would break a loop
    // over the table itself. References are collected first and looked up again one by one.
    std::vector<ObjectRef> chunks;
    chunks.reserve(ChunkManager::Chunks.size());
    for (auto& [index, chunk] : ChunkManager::Chunks) chunks.emplace_back(&chunk->Object());
    for (const ObjectRef& ref : chunks) {
        SceneObject* obj = ref.Get();
        if (!obj) continue;  // removed meanwhile; its data went to the pending table then
        if (auto* files = obj->GetComponent<ChunkDataFiles>()) files->SaveData();
        // With MaxChunkSaves 20 the wait comes after the 21st chunk, and the count then starts
        // again.
        if (++count > Engine::MaxChunkSaves) {
            co_await EndOfFrame{};
            count = 0;
        }
    }
    // Merging and writing run in one go, without waiting for another frame.
    bool ok = WriteLoadedChunks();
    if (ok)
        Log::Info("Kavelt: World saved successfully.");
    else
        Log::Error("Kavelt: The world could not be saved completely.");
}

}  // namespace kv
