#pragma once
// ChunkDataFiles: loads and saves its chunk's voxels through the region store — a table of pending
// chunk data, a table of loaded regions and a RegionStore (by default the region files of the
// world folder).
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/ChunkParts.h"
#include "core/Index.h"
#include "core/WorldStore.h"
#include "platform/Component.h"
#include "platform/Routine.h"

namespace kv {

class Chunk;
class RegionStore;

class ChunkDataFiles : public Behaviour<ChunkDataFiles, ChunkStore> {
public:
    static inline bool SavingChunks = false;
    static inline std::unordered_map<std::string, std::u16string> TempChunkData;
    static inline std::unordered_map<std::string, std::vector<std::u16string>> LoadedRegions;
    // Regions the store said it does not hold, until a region is stored or the tables reset: a
    // new world asks for the same few thousands of times while it streams in.
    static inline std::unordered_set<Index, IndexHash> MissingRegions;
    // The text a save left pending for this chunk, or nullptr.
    static const std::u16string* PendingText(const Index& index);
    static inline int RegionFilesWritten = 0;  // since start-up, for reports
    // What the last world save could not write, in one line ("" when it wrote everything).
    static inline std::string LastSaveShortfall;

    // Gives the store new, empty tables (a world starts); the region store opens the world.
    static void ResetTables();

    bool LoadData() override;
    void SaveData() override;
    std::shared_ptr<PreparedChunkData> PrepareLoad(const ChunkPlacement& placement) const override;

    // Where regions are read from and written to; the region files of Engine::WorldPath unless
    // one is set. SetRegionStore(nullptr) goes back to the files.
    static RegionStore& Regions();
    static void SetRegionStore(RegionStore* store);
    // This store as Engine sees the whole world (Engine::Store).
    static WorldStore& World();

    static std::u16string GetChunkData(const Index& index);
    // Whether the world holds data for the chunk (pending or in its region), as LoadData finds it.
    static bool HasStoredData(const Index& index);
    static std::u16string CompressData(const Chunk& chunk);
    static void DecompressData(Chunk& chunk, const std::u16string& text);
    static void WriteChunkData(const Index& index, std::u16string text);
    static int GetChunkRegionIndex(const Index& index);
    static Index GetParentRegion(const Index& index);
    static const std::vector<std::u16string>* GetRegionData(const Index& region);
    static bool LoadRegionData(const Index& region);
    static std::string GetRegionPath(const Index& region);
    static bool CreateRegionFile(const Index& region);
    static Routine SaveAllChunks();
    static bool SaveAllChunksInstant();
    static bool WriteLoadedChunks();
};

}  // namespace kv
