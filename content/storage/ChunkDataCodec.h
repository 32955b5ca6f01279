#pragma once
// Chunk data text: a chunk's voxels (raw index order, x fastest, then y, then z) as run-length
// pairs of 16-bit characters, first the run length, then the block id. Used in region files and
// in network messages.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kv {

// Stored text carries only values below this: from here on lie the UTF-16 surrogates, which UTF-8
// cannot hold, and U+FFFF, the region entry separator.
inline constexpr std::uint16_t kFirstUnstorableValue = 0xD800;

// Longest run one pair may hold in stored text; longer runs are written as several pairs.
inline constexpr std::size_t kMaxStoredRun = kFirstUnstorableValue - 1;

// True when every character of text is below kFirstUnstorableValue.
bool IsStorableChunkText(std::u16string_view text);

// Encodes voxels as chunk data text, one pair per maximal run of equal ids (runs longer than
// kMaxStoredRun become several pairs of the same id). When a voxel holds an id of
// kFirstUnstorableValue or above, logs an error naming chunkName (the chunk index text) and
// returns none: such a chunk cannot be stored without corrupting its region file.
std::optional<std::u16string> CompressData(std::span<const std::uint16_t> voxels,
                                           std::string_view chunkName);

// The encoding alone, without the log: pure, safe on any thread. storable is false (and text
// empty) when a voxel holds an id of kFirstUnstorableValue or above.
struct EncodedChunk {
    std::u16string text;
    std::uint16_t highestId = 0;
    bool storable = true;
};
EncodedChunk EncodeChunkText(std::span<const std::uint16_t> voxels);
// The error CompressData logs for a chunk it cannot store.
void LogUnstorableChunk(std::string_view chunkName, std::uint16_t highestId);

struct DecompressResult {
    bool empty = false;    // the text is one run of id 0: the chunk may be marked empty
    bool corrupt = false;  // a run reached past the end, the text ended early or a run had length 0 (logged)
    bool zeroRun = false;  // corrupt only through a run of length 0
};

// Decodes text into voxels (the chunk's whole array of S³ ids). Text left over once the array
// is full is ignored. A run reaching past the end fills the array up to its end; text ending
// before the array is full leaves the remaining voxels unchanged. Either logs the corrupt-data
// error naming chunkName. A run of length 0 (which no encoder writes) changes nothing and is
// logged as damage too.
DecompressResult DecompressData(std::u16string_view text, std::span<std::uint16_t> voxels,
                                std::string_view chunkName);
// The decoding alone, without the log: pure, safe on any thread.
DecompressResult DecodeChunkText(std::u16string_view text, std::span<std::uint16_t> voxels);
// The error DecompressData logs for corrupt text.
void LogCorruptChunk(std::string_view chunkName, const DecompressResult& result);

// What a chunk text holds, measured without decoding it: pure, safe on any thread.
struct ChunkTextCheck {
    std::size_t covered = 0;      // voxels its runs cover together
    bool oddLength = false;       // it ends in a run length without its id
    bool zeroRun = false;         // a run of length 0
    std::size_t unknownVoxels = 0;  // voxels whose id is idLimit or above
    std::uint16_t firstUnknownId = 0;
    std::size_t firstUnknownVoxel = 0;  // raw index of the first of them
    // Exactly the voxels of one chunk, every voxel once: nothing a save writes is otherwise.
    bool Whole(std::size_t voxels) const { return !oddLength && !zeroRun && covered == voxels; }
};
ChunkTextCheck CheckChunkText(std::u16string_view text, std::uint32_t idLimit = 0x10000);

}  // namespace kv
