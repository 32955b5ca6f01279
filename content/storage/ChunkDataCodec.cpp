#include "content/storage/ChunkDataCodec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "content/storage/VoxelChangeMask.h"
#include "platform/Log.h"

namespace kv {
namespace {

// Emits the pairs of one run; runs longer than one stored pair can hold become several pairs.
inline char16_t* PutRun(char16_t* out, std::size_t run, std::uint16_t id) {
    while (run > kMaxStoredRun) [[unlikely]] {
        *out++ = static_cast<char16_t>(kMaxStoredRun);
        *out++ = static_cast<char16_t>(id);
        run -= kMaxStoredRun;
    }
    *out++ = static_cast<char16_t>(run);
    *out++ = static_cast<char16_t>(id);
    return out;
}

// Fills count voxels with id, eight at a time (std::fill_n stays a 2-byte loop for these).
inline void FillRun(std::uint16_t* out, std::size_t count, std::uint16_t id) {
    if (count < 8) {
        for (std::size_t i = 0; i < count; ++i) out[i] = id;
        return;
    }
    const std::uint64_t word = std::uint64_t{id} * 0x0001000100010001ULL;
    const std::uint64_t lanes[2] = {word, word};
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) std::memcpy(out + i, lanes, sizeof lanes);
    if (i < count) std::memcpy(out + count - 8, lanes, sizeof lanes);  // overlaps the last store
}

void LogCorrupt(std::string_view chunkName, const DecompressResult& result) {
    if (result.zeroRun)
        Log::Error("Kavelt: Corrupt chunk data for chunk: " + std::string(chunkName) +
                   ". It holds a run of length 0, which no save writes.");
    else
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
    EncodedChunk e = EncodeChunkText(voxels);
    if (!e.storable) {
        LogUnstorableChunk(chunkName, e.highestId);
        return std::nullopt;
    }
    return std::move(e.text);
}

void LogUnstorableChunk(std::string_view chunkName, std::uint16_t highestId) {
    Log::Error("Kavelt: Chunk " + std::string(chunkName) + " holds block id " + std::to_string(highestId) +
               ", which chunk data cannot store (ids must be below " + std::to_string(kFirstUnstorableValue) +
               "). The chunk is not saved.");
}

EncodedChunk EncodeChunkText(std::span<const std::uint16_t> voxels) {
    EncodedChunk result;
    const std::size_t n = voxels.size();
    if (n == 0) return result;
    // Every pair covers at least one voxel, so 2n characters always suffice; the buffer is
    // kept between calls so encoding a chunk allocates only its result.
    thread_local std::vector<char16_t> scratch;
    if (scratch.size() < 2 * n) scratch.resize(2 * n);
    char16_t* out = scratch.data();
    const std::uint16_t* p = voxels.data();
    std::uint16_t highestId = 0;
    std::size_t start = 0;  // of the current run
    const auto runEndsAt = [&](std::size_t end) {
        const std::uint16_t id = p[start];
        highestId = std::max(highestId, id);
        out = PutRun(out, end - start, id);
        start = end;
    };
    std::size_t block = 1;  // voxel 0 has no predecessor
    for (; block + 64 <= n; block += 64) {
        for (std::uint64_t mask = ChangeMask64(p + block); mask != 0; mask &= mask - 1)
            runEndsAt(block + static_cast<std::size_t>(std::countr_zero(mask)));
    }
    for (; block < n; ++block) {
        if (p[block] != p[block - 1]) runEndsAt(block);
    }
    runEndsAt(n);
    result.highestId = highestId;
    result.storable = highestId < kFirstUnstorableValue;
    if (result.storable) result.text.assign(scratch.data(), out);
    return result;
}

DecompressResult DecompressData(std::u16string_view text, std::span<std::uint16_t> voxels,
                                std::string_view chunkName) {
    DecompressResult result = DecodeChunkText(text, voxels);
    if (result.corrupt) LogCorrupt(chunkName, result);
    return result;
}

void LogCorruptChunk(std::string_view chunkName, const DecompressResult& result) { LogCorrupt(chunkName, result); }

ChunkTextCheck CheckChunkText(std::u16string_view text, std::uint32_t idLimit) {
    ChunkTextCheck check;
    check.oddLength = text.size() % 2 != 0;
    for (std::size_t k = 0; k + 1 < text.size(); k += 2) {
        const std::size_t run = text[k];
        const std::uint16_t id = text[k + 1];
        check.zeroRun |= run == 0;
        if (id >= idLimit && run > 0) {
            if (check.unknownVoxels == 0) {
                check.firstUnknownId = id;
                check.firstUnknownVoxel = check.covered;
            }
            check.unknownVoxels += run;
        }
        check.covered += run;
    }
    return check;
}

DecompressResult DecodeChunkText(std::u16string_view text, std::span<std::uint16_t> voxels) {
    DecompressResult result;
    result.empty = text.size() == 2 && text[1] == 0;
    const std::size_t n = voxels.size();
    const std::size_t pairs = text.size() / 2;
    const char16_t* t = text.data();

    // How far the text reaches: the pairs decoded and the voxels they cover. Covering more
    // than the array is a run past the end; covering less is text that ended early.
    std::size_t used = 0, covered = 0;
    bool zeroRun = false;
    while (used < pairs && covered < n) {
        zeroRun |= t[2 * used] == 0;
        covered += t[2 * used++];
    }
    const std::size_t limit = std::min(covered, n);

    // Short runs are written as 16 voxels at once without a branch on their length; the
    // surplus lies below limit and is overwritten by the runs that follow.
    std::uint16_t* out = voxels.data();
    std::size_t position = 0;
    for (std::size_t k = 0; k < used; ++k) {
        const std::size_t count = std::min<std::size_t>(t[2 * k], limit - position);
        const auto id = static_cast<std::uint16_t>(t[2 * k + 1]);
        if (limit - position >= 16) {
            const std::uint64_t word = std::uint64_t{id} * 0x0001000100010001ULL;
            const std::uint64_t lanes[4] = {word, word, word, word};
            std::memcpy(out + position, lanes, sizeof lanes);
            if (count > 16) FillRun(out + position + 16, count - 16, id);
        } else {
            for (std::size_t i = 0; i < count; ++i) out[position + i] = id;
        }
        position += count;
    }
    result.corrupt = covered != n || zeroRun;
    result.zeroRun = covered == n && zeroRun;
    return result;
}

}  // namespace kv
