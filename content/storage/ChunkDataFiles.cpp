/*
 * Moves chunk voxels, as chunk data text, between chunks, two in-memory tables and the region
 * store. A read asks TempChunkData first, then the chunk's region, which is fetched once and kept
 * in LoadedRegions. A save only puts texts into TempChunkData; WriteLoadedChunks then merges them
 * into their regions, hands these to the store, flushes it and drops the regions that were
 * written. Data that could not be merged or written stays in its table for the next save. The
 * tables are static, so every chunk's component shares them.
 */
#include "content/storage/ChunkDataFiles.h"

#include <set>
#include <string_view>

#include "content/storage/ChunkDataCodec.h"
#include "content/storage/ChunkTextWork.h"
#include "content/storage/RegionAddress.h"
#include "content/storage/RegionFileText.h"
#include "content/storage/RegionStore.h"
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
    // The flag is a plain bool, not a counter, so two of these must not overlap: the first to end
    // would clear it for both.
    SavingFlag() { ChunkDataFiles::SavingChunks = true; }
    ~SavingFlag() { ChunkDataFiles::SavingChunks = false; }
    SavingFlag(const SavingFlag&) = delete;
    SavingFlag& operator=(const SavingFlag&) = delete;
};

// Not owned: a store set here must outlive its use, until SetRegionStore replaces it.
RegionStore* g_regions = nullptr;

class WorldOfChunkDataFiles final : public WorldStore {
public:
    void ResetTables() override { ChunkDataFiles::ResetTables(); }
    Routine SaveAll() override { return ChunkDataFiles::SaveAllChunks(); }
    bool SaveAllInstant() override { return ChunkDataFiles::SaveAllChunksInstant(); }
    bool IsSaving() const override { return ChunkDataFiles::SavingChunks; }
};

}  // namespace

RegionStore& ChunkDataFiles::Regions() {
    static RegionFileStore files;
    return g_regions ? *g_regions : files;
}

void ChunkDataFiles::SetRegionStore(RegionStore* store) { g_regions = store; }

WorldStore& ChunkDataFiles::World() {
    static WorldOfChunkDataFiles world;
    return world;
}

// Pending texts and regions still waiting to be written are discarded, so a world to be kept must
// be saved before this call.
void ChunkDataFiles::ResetTables() {
    TempChunkData.clear();
    LoadedRegions.clear();
    MissingRegions.clear();
    Regions().OpenWorld();
}

// False means that no text was found and the voxels are untouched. Corrupt text still returns
// true, with whatever could be decoded.
bool ChunkDataFiles::LoadData() {
    Chunk* chunk = Object().GetComponent<Chunk>();
    if (!chunk) return false;
    // Remembers where the text comes from: damage in a pending text says nothing about the region
    // file, so only text from a region is reported to the store.
    const bool pending = PendingText(chunk->ChunkIndex) != nullptr;
    std::u16string text = GetChunkData(chunk->ChunkIndex);
    if (text.empty()) return false;
    // Decoded ahead on a worker from the same text: the same voxels, the same log line.
    DecompressResult r;
    // Fits compares the text because a save may have replaced it since the decoding was prepared,
    // and wants voxels that are all 0 because text ending early leaves the rest of the array as it
    // was. When it does not fit, the text is decoded here instead.
    if (auto prepared = ChunkPrefetch::Take<PreparedDecode>(chunk->ChunkIndex); prepared && prepared->Fits(*chunk, text)) {
        chunk->VoxelData.swap(prepared->voxels);
        r = prepared->result;
        if (r.corrupt) LogCorruptChunk(chunk->ChunkIndex.ToString(), r);
    } else {
        chunk->EnsureVoxelData();
        r = kv::DecompressData(text, chunk->VoxelData, chunk->ChunkIndex.ToString());
    }
    if (r.empty) chunk->Empty = true;
    // The chunk is saved again as decoded: the store keeps the damaged original aside first.
    if (r.corrupt && !pending) Regions().ReportDamaged(GetParentRegion(chunk->ChunkIndex));
    chunk->VoxelsDone = true;
    return true;
}

std::shared_ptr<PreparedChunkData> ChunkDataFiles::PrepareLoad(const ChunkPlacement& placement) const {
    return PrepareDecode(placement);
}

// Only fills the pending table; the store sees the text when WriteLoadedChunks runs.
void ChunkDataFiles::SaveData() {
    Chunk* chunk = Object().GetComponent<Chunk>();
    if (!chunk) return;
    std::u16string text = CompressData(*chunk);
    // An empty text means the chunk cannot be stored (logged); what was stored before stays.
    if (!text.empty()) WriteChunkData(chunk->ChunkIndex, std::move(text));
}

// The pointer leads into TempChunkData and is valid until that entry is erased or the table is
// cleared.
const std::u16string* ChunkDataFiles::PendingText(const Index& index) {
    if (TempChunkData.empty()) return nullptr;  // the usual case, without making the key
    auto it = TempChunkData.find(index.ToString());
    return it == TempChunkData.end() ? nullptr : &it->second;
}

// Pending text wins because it is newer than the region's. An empty result stands for a chunk
// never saved as well as for a region that could not be read.
std::u16string ChunkDataFiles::GetChunkData(const Index& index) {
    if (const std::u16string* pending = PendingText(index)) return *pending;
    const std::vector<std::u16string>* entries = GetRegionData(GetParentRegion(index));
    if (!entries) return {};
    std::size_t entry = static_cast<std::size_t>(GetChunkRegionIndex(index));
    return entry < entries->size() ? (*entries)[entry] : std::u16string();
}

// Looks in the same order as GetChunkData but copies no text; an empty pending text also hides the
// region's entry.
bool ChunkDataFiles::HasStoredData(const Index& index) {
    if (const std::u16string* pending = PendingText(index)) return !pending->empty();
    const std::vector<std::u16string>* entries = GetRegionData(GetParentRegion(index));
    if (!entries) return false;
    const std::size_t entry = static_cast<std::size_t>(GetChunkRegionIndex(index));
    return entry < entries->size() && !(*entries)[entry].empty();
}

// Empty stands for failure without ambiguity, since even a single voxel encodes to one pair, two
// characters.
std::u16string ChunkDataFiles::CompressData(const Chunk& chunk) {
    std::optional<std::u16string> text = kv::CompressData(chunk.VoxelData, chunk.ChunkIndex.ToString());
    return text ? std::move(*text) : std::u16string();
}

void ChunkDataFiles::DecompressData(Chunk& chunk, const std::u16string& text) {
    chunk.PrepareVoxelWrite();
    DecompressResult r = kv::DecompressData(text, chunk.VoxelData, chunk.ChunkIndex.ToString());
    if (r.empty) chunk.Empty = true;
}

void ChunkDataFiles::WriteChunkData(const Index& index, std::u16string text) {
    TempChunkData[index.ToString()] = std::move(text);
}

// Chunk (12, -3, 25) gives 12 + 10·2 + 100·5 = 532: -3 is mirrored to 2, 25 is reduced to 5, and x
// keeps its tens, which carry into the y digit. Entries stay distinct within one region.
int ChunkDataFiles::GetChunkRegionIndex(const Index& index) { return RegionEntry(index.x, index.y, index.z); }

// Rounds down rather than towards zero: chunk (12, -3, 25) lies in region (1, -1, 2), and chunk
// coordinate -11 in region -2.
Index ChunkDataFiles::GetParentRegion(const Index& index) {
    return Index(RegionCoordinate(index.x), RegionCoordinate(index.y), RegionCoordinate(index.z));
}

// The pointer leads into LoadedRegions and is valid until a save writes and drops the region or
// the tables are reset.
const std::vector<std::u16string>* ChunkDataFiles::GetRegionData(const Index& region) {
    if (!LoadRegionData(region)) return nullptr;
    return &LoadedRegions[region.ToString()];
}

bool ChunkDataFiles::LoadRegionData(const Index& region) {
    if (MissingRegions.contains(region)) return false;
    std::string key = region.ToString();
    if (LoadedRegions.contains(key)) return true;
    RegionRead read = Regions().LoadRegion(region);
    // Only a missing region is remembered. An unreadable one is asked for again next time, so it
    // can recover.
    if (read.status == RegionRead::Status::missing) MissingRegions.insert(region);
    if (read.status != RegionRead::Status::loaded) return false;
    LoadedRegions[key] = std::move(read.entries);
    return true;
}

std::string ChunkDataFiles::GetRegionPath(const Index& region) {
    return Engine::WorldPath + RegionFileName(region.x, region.y, region.z);
}

// True only when the flush reports no failed region at all, not just this one.
bool ChunkDataFiles::CreateRegionFile(const Index& region) {
    const std::vector<std::u16string> empty(kRegionEntries);
    MissingRegions.clear();
    Regions().StoreRegion(region, empty);
    return Regions().Flush().empty();
}

// True only when no region was unreadable and none failed to be written.
bool ChunkDataFiles::WriteLoadedChunks() {
    // Merge the pending chunks into their regions. A region that is new starts as 1000 empty
    // entries in memory; the store writes it once, below, with the merged data.
    RegionStore& store = Regions();
    // Without this, a region created by this save would still count as missing once it is dropped
    // from LoadedRegions, and its chunks would look never saved.
    MissingRegions.clear();  // regions are made below
    store.BeginSave();
    std::set<std::string> unreadable;
    for (auto it = TempChunkData.begin(); it != TempChunkData.end();) {
        std::optional<Index> index = Index::FromString(it->first);
        if (!index) {
            // A key that is not an index text names no region, so its entry is dropped.
            it = TempChunkData.erase(it);
            continue;
        }
        Index region = GetParentRegion(*index);
        std::string regionKey = region.ToString();
        if (!LoadedRegions.contains(regionKey)) {
            RegionRead read = store.LoadRegion(region);
            if (read.status == RegionRead::Status::unreadable) {
                // Never replace a region that could not be read: its chunks would be lost.
                unreadable.insert(regionKey);
                ++it;
                continue;
            }
            if (read.status == RegionRead::Status::loaded)
                LoadedRegions[regionKey] = std::move(read.entries);
            else
                LoadedRegions[regionKey].assign(kRegionEntries, std::u16string());
        }
        std::vector<std::u16string>& entries = LoadedRegions[regionKey];
        std::size_t entry = static_cast<std::size_t>(GetChunkRegionIndex(*index));
        // Entry numbers are below kRegionEntries, so this size is enough for any of them.
        if (entries.size() <= entry) entries.resize(kRegionEntries);
        entries[entry] = std::move(it->second);
        it = TempChunkData.erase(it);
    }
    for (const std::string& key : unreadable)
        Log::Error("Kavelt: The region file of region " + key +
                   " could not be read; its chunks stay unsaved in memory until it can be.");

    // A region that could not be written stays loaded, so its data is written by the next save.
    std::vector<std::string> keys;
    keys.reserve(LoadedRegions.size());
    for (auto& [key, entries] : LoadedRegions) {
        // Regions loaded only for reading are handed over too. The keys were made by
        // Index::ToString, which is why the parsed index is used unchecked.
        store.StoreRegion(*Index::FromString(key), entries);
        keys.push_back(key);
    }
    std::set<std::string> failed;
    for (const Index& region : store.Flush()) failed.insert(region.ToString());
    for (const std::string& key : keys) {
        if (failed.contains(key)) continue;
        // Safe to drop only after the flush has told which regions failed; the next read fetches
        // the region from the store again.
        LoadedRegions.erase(key);
        ++RegionFilesWritten;
    }
    LastSaveShortfall.clear();
    // Joined with spaces because an index text itself contains commas, as in "1,-1,2 4,0,0".
    const auto list = [](const std::set<std::string>& keys) {
        std::string text;
        for (const std::string& key : keys) text += (text.empty() ? "" : " ") + key;
        return text;
    };
    if (!failed.empty())
        LastSaveShortfall = (Engine::SeedIsDurable() ? "" : "the seed and ") + std::to_string(failed.size()) + " region file(s) not written (" + list(failed) + ")";
    if (!unreadable.empty())
        LastSaveShortfall += (LastSaveShortfall.empty() ? "" : ", ") + std::to_string(unreadable.size()) +
                             " unreadable region(s) not merged (" + list(unreadable) + ")";
    if (!LastSaveShortfall.empty())
        LastSaveShortfall = "world \"" + Engine::WorldName + "\": " + LastSaveShortfall + " in " + Engine::WorldPath;
    return unreadable.empty() && failed.empty();
}

// Runs to its end in one call, without waiting for a frame. With saving disabled it returns true:
// nothing was attempted, so nothing failed.
bool ChunkDataFiles::SaveAllChunksInstant() {
    if (!Engine::SaveVoxelData) {
        Log::Warning(kSavingDisabled);
        return true;
    }
    // Encoded on the workers, stored in the registry's order as one SaveData after another would.
    std::vector<const Chunk*> chunks;
    chunks.reserve(ChunkManager::Chunks.size());
    for (auto& [index, chunk] : ChunkManager::Chunks)
        if (chunk->Object().GetComponent<ChunkDataFiles>()) chunks.push_back(chunk);
    std::vector<EncodedChunk> texts = EncodeChunkTexts(chunks);
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        // The workers do not log, so it is done here. The chunk's earlier stored text stays, and
        // the return value does not reflect the skipped chunk.
        if (!texts[i].storable) LogUnstorableChunk(chunks[i]->ChunkIndex.ToString(), texts[i].highestId);
        else if (!texts[i].text.empty()) WriteChunkData(chunks[i]->ChunkIndex, std::move(texts[i].text));
    }
    if (WriteLoadedChunks()) {
        Log::Info("Kavelt: World saved successfully. (Instant)");
        return true;
    }
    Log::Error("Kavelt: The world could not be saved completely. (Instant)");
    return false;
}

Routine ChunkDataFiles::SaveAllChunks() {
    if (!Engine::SaveVoxelData) {
        Log::Warning(kSavingDisabled);
        co_return;
    }
    while (SavingChunks) co_await EndOfFrame{};
    // No suspension lies between the end of the wait and this line, so another waiting save cannot
    // slip in and set the flag too.
    SavingFlag saving;
    int count = 0;
    // References are collected first because chunks may be added or removed while the routine is
    // suspended, which would break a loop over the registry itself. Chunks added later are not
    // part of this save.
    std::vector<ObjectRef> chunks;
    chunks.reserve(ChunkManager::Chunks.size());
    for (auto& [index, chunk] : ChunkManager::Chunks) chunks.emplace_back(&chunk->Object());
    for (const ObjectRef& ref : chunks) {
        SceneObject* obj = ref.Get();
        if (!obj) continue;  // removed meanwhile; its data went to the pending table then
        if (auto* files = obj->GetComponent<ChunkDataFiles>()) files->SaveData();
        // Yields once the count exceeds the limit: with MaxChunkSaves at 10, eleven objects are
        // handled before each wait.
        if (++count > Engine::MaxChunkSaves) {
            co_await EndOfFrame{};
            count = 0;
        }
    }
    // Merging and writing are not spread over frames. Each chunk is written as it was when its
    // SaveData ran, perhaps some frames ago.
    bool ok = WriteLoadedChunks();
    if (ok)
        Log::Info("Kavelt: World saved successfully.");
    else
        Log::Error("Kavelt: The world could not be saved completely.");
}

}  // namespace kv
