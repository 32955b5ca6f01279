#pragma once
// ChunkDataFiles: loads and saves its chunk's voxels through the region store — a table of pending
// chunk data, a table of loaded regions and the region files of the world folder.
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Index.h"
#include "platform/Component.h"
#include "platform/Routine.h"

namespace kv {

class Chunk;

class ChunkDataFiles : public Behaviour<ChunkDataFiles> {
public:
    static inline bool SavingChunks = false;
    static inline std::unordered_map<std::string, std::u16string> TempChunkData;
    static inline std::unordered_map<std::string, std::vector<std::u16string>> LoadedRegions;
    static inline int RegionFilesWritten = 0;  // since start-up, for reports

    // Gives the store new, empty tables (a world starts).
    static void ResetTables();

    bool LoadData();
    void SaveData();

    static std::u16string GetChunkData(const Index& index);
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
    static void SaveAllChunksInstant();
    static bool WriteLoadedChunks();
    static bool WriteRegionFile(const std::string& regionKey);
};

}  // namespace kv
