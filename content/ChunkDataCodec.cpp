/*
 * Run-length coding of a chunk's voxels as UTF-16 text: each pair of characters is a run length
 * followed by a block id, in array order. CompressData finds the runs with RunEnd and gives no
 * text if an id is too high to store. DecompressData writes the pairs back with FillRun and
 * reports a text as corrupt when a run goes past the voxels or the runs end before them.
 */
#include "content/ChunkDataCodec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/Log.h"

namespace kv {
namespace {

// End of the run of value v that continues at i: compares four voxels per step.
inline std::size_t RunEnd(const std::uint16_t* p, std::size_t i, std::size_t n, std::uint16_t v) {
    // Repeats v in all four 16-bit lanes, so 0x0002 becomes 0x0002000200020002 and equal voxels
    // cancel out in the XOR.
    const std::uint64_t pattern = std::uint64_t{v} * 0x0001000100010001ULL;
    while (i + 4 <= n) {
        std::uint64_t word;
        // memcpy because p + i need not be aligned for a 64-bit read.
        std::memcpy(&word, p + i, sizeof word);
        const std::uint64_t diff = word ^ pattern;
        if (diff != 0) {
            if constexpr (std::endian::native == std::endian::little) {
                // The first voxel is in the low bits here: a lowest differing bit 37 means lane 37
                // / 16 = 2, so the run ends at i + 2.
                return i + static_cast<std::size_t>(std::countr_zero(diff)) / 16;
            } else {
                return i + static_cast<std::size_t>(std::countl_zero(diff)) / 16;
            }
        }
        i += 4;
    }
    while (i < n && p[i] == v) ++i;
    return i;
}

// Fills count voxels with id, eight at a time (std::fill_n stays a 2-byte loop for these).
inline void FillRun(std::uint16_t* out, std::size_t count, std::uint16_t id) {
    // The closing store below reaches back eight voxels from the end, which in a shorter run would
    // overwrite voxels before it.
    if (count < 8) {
        for (std::size_t i = 0; i < count; ++i) out[i] = id;
        return;
    }
    const std::uint64_t word = std::uint64_t{id} * 0x0001000100010001ULL;
    const std::uint64_t lanes[2] = {word, word};
    std::size_t i = 0;
    // With count 13 the loop fills 0 to 7 and the last store fills 5 to 12.
    for (; i + 8 <= count; i += 8) std::memcpy(out + i, lanes, sizeof lanes);
    if (i < count) std::memcpy(out + count - 8, lanes, sizeof lanes);  // overlaps the last store
}

void LogCorrupt(std::string_view chunkName) {
    Log::Error("Kavelt: Corrupt chunk data for chunk: " + std::string(chunkName) +
               ". Has the data been saved using a different chunk size?");
}

}  // namespace

bool IsStorableChunkText(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char16_t c) { return c < kFirstUnstorableValue; });
}

std::optional<std::u16string> CompressData(std::span<const std::uint16_t> voxels,
                                           std::string_view chunkName) {
    const std::size_t n = voxels.size();
    // Every pair covers at least one voxel, so 2n characters always suffice; the buffer is
    // kept between calls so encoding a chunk allocates only its result.
    thread_local std::vector<char16_t> scratch;
    if (scratch.size() < 2 * n) scratch.resize(2 * n);
    char16_t* out = scratch.data();
    const std::uint16_t* p = voxels.data();
    std::uint16_t highestId = 0;
    std::size_t i = 0;
    while (i < n) {
        const std::uint16_t id = p[i];
        const std::size_t end = RunEnd(p, i + 1, n, id);
        std::size_t run = end - i;
        // Collected over all runs and not refused at once, so the message can name the highest id.
        highestId = std::max(highestId, id);
        // A run of kMaxStoredRun + 5 becomes one full pair and one of 5; a run of exactly
        // kMaxStoredRun stays one pair.
        while (run > kMaxStoredRun) {
            *out++ = static_cast<char16_t>(kMaxStoredRun);
            *out++ = static_cast<char16_t>(id);
            run -= kMaxStoredRun;
        }
        *out++ = static_cast<char16_t>(run);
        *out++ = static_cast<char16_t>(id);
        i = end;
    }
    if (highestId >= kFirstUnstorableValue) {
        Log::Error("Kavelt: Chunk " + std::string(chunkName) + " holds block id " +
                   std::to_string(highestId) + ", which chunk data cannot store (ids must be below " +
                   std::to_string(kFirstUnstorableValue) + "). The chunk is not saved.");
        return std::nullopt;
    }
    return std::u16string(scratch.data(), out);
}

DecompressResult DecompressData(std::u16string_view text, std::span<std::uint16_t> voxels,
                                std::string_view chunkName) {
    DecompressResult result;
    // Only a single pair with id 0 counts as empty.
    result.empty = text.size() == 2 && text[1] == 0;
    const std::size_t n = voxels.size();
    // An odd last character belongs to no pair and is ignored.
    const std::size_t pairs = text.size() / 2;
    const char16_t* t = text.data();
    std::uint16_t* out = voxels.data();
    std::size_t position = 0;
    // Pairs left over once the array is full are not read.
    for (std::size_t k = 0; k < pairs && position < n; ++k) {
        const std::size_t count = t[2 * k];
        const auto id = static_cast<std::uint16_t>(t[2 * k + 1]);
        // position never exceeds n, so the subtraction cannot wrap. With n 4096 and position 4000,
        // a run of 200 fills the last 96 voxels and counts as corrupt.
        if (count > n - position) {
            // Written voxel by voxel this run would fill the array and then fail.
            FillRun(out + position, n - position, id);
            result.corrupt = true;
            LogCorrupt(chunkName);
            return result;
        }
        FillRun(out + position, count, id);
        position += count;
    }
    // The text ended too early; voxels from position on keep their former values.
    if (position < n) {
        result.corrupt = true;
        LogCorrupt(chunkName);
    }
    return result;
}

}  // namespace kv
