/*
 * Converts chunk voxels to and from stored text as jobs that can run on other threads.
 * PrepareDecode finds the text and copies it into a job, Run decodes that copy, and Fits later
 * decides whether the result still applies. EncodeChunkTexts works the other way, filling one
 * result slot per chunk.
 */
#include "content/storage/ChunkTextWork.h"

#include <algorithm>

#include "content/storage/ChunkDataFiles.h"
#include "core/Chunk.h"
#include "platform/WorkerPool.h"

namespace kv {

void PreparedDecode::Run() {
    // A negative side counts as 0, because converting it to size_t would give a huge volume; side
    // 16 gives 4096 voxels.
    const auto side = static_cast<std::size_t>(std::max(placement_.side, 0));
    voxels.assign(side * side * side, 0);
    result = DecodeChunkText(text_, voxels);
}

bool PreparedDecode::Fits(const Chunk& chunk, const std::u16string& text) const {
    return chunk.ObtainingData && chunk.ChunkIndex == placement_.index && chunk.SideLength == placement_.side &&
           (chunk.VoxelData.empty() || chunk.VoxelData.size() == voxels.size()) && text == text_;
}

std::shared_ptr<PreparedChunkData> PrepareDecode(const ChunkPlacement& placement) {
    const Index& index = placement.index;
    // A pending text takes precedence over the loaded region's entry.
    const std::u16string* text = ChunkDataFiles::PendingText(index);
    if (!text) {
        auto region = ChunkDataFiles::LoadedRegions.find(ChunkDataFiles::GetParentRegion(index).ToString());
        if (region == ChunkDataFiles::LoadedRegions.end()) return nullptr;  // would need a file read
        const auto entry = static_cast<std::size_t>(ChunkDataFiles::GetChunkRegionIndex(index));
        if (entry < region->second.size()) text = &region->second[entry];
    }
    if (!text || text->empty()) return nullptr;
    return std::make_shared<PreparedDecode>(placement, *text);
}

std::vector<EncodedChunk> EncodeChunkTexts(std::span<const Chunk* const> chunks) {
    std::vector<EncodedChunk> out(chunks.size());
    WorkerPool& pool = WorkerPool::Shared();
    if (pool.Workers() == 0) {
        for (std::size_t i = 0; i < chunks.size(); ++i) out[i] = EncodeChunkText(chunks[i]->VoxelData);
        return out;
    }
    // A few chunks per task: one is a few microseconds, about what handing it out costs.
    constexpr std::size_t kPerTask = 16;
    std::vector<TaskHandle> tasks;
    for (std::size_t begin = 0; begin < chunks.size(); begin += kPerTask) {
        const std::size_t end = std::min(chunks.size(), begin + kPerTask);
        // Tasks write disjoint ranges of out, which never resizes: 40 chunks give 0-16, 16-32 and
        // 32-40. They hold a reference to out, so returning before all have finished would leave
        // it dangling.
        tasks.push_back(pool.Submit([&out, chunks, begin, end] {
            for (std::size_t i = begin; i < end; ++i) out[i] = EncodeChunkText(chunks[i]->VoxelData);
        }));
    }
    for (const TaskHandle& t : tasks) t->Wait();
    return out;
}

}  // namespace kv
