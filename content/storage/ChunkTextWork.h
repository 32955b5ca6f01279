#pragma once
// Chunk data texts encoded and decoded on the worker pool: the decoding of a stored text for a
// chunk that is about to be created (made ahead, checked against the text found when it is), and
// the encoding of many chunks for a world save. Logging and every table stay on the main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "content/storage/ChunkDataCodec.h"
#include "core/ChunkPrefetch.h"

namespace kv {

class Chunk;

class PreparedDecode final : public PreparedChunkData {
public:
    PreparedDecode(const ChunkPlacement& placement, std::u16string text) : placement_(placement), text_(std::move(text)) {}

    void Run() override;
    // Whether this decodes exactly text for the chunk as it stands, which is obtaining its data
    // at creation (its voxels all 0).
    bool Fits(const Chunk& chunk, const std::u16string& text) const;

    std::vector<std::uint16_t> voxels;  // side³
    DecompressResult result;

private:
    ChunkPlacement placement_;
    std::u16string text_;
};

// The decoding to do ahead for a chunk, when its stored text is known without reading a file
// (the pending table or a loaded region); none otherwise.
std::shared_ptr<PreparedChunkData> PrepareDecode(const ChunkPlacement& placement);

// The texts of the chunks' voxels, in their order, encoded on the workers (none for a chunk
// that cannot be stored). Nothing may change the chunks meanwhile; the call returns when all
// are done.
std::vector<EncodedChunk> EncodeChunkTexts(std::span<const Chunk* const> chunks);

}  // namespace kv
