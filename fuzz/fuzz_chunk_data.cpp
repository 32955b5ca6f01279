// Chunk data decoder against a plain reference decoder written from the format (sides 1-40), and
// the round trip of the encoder: voxels encode to text that decodes to the same voxels, with no
// run of length 0 and none past the end; a chunk holding an unstorable id is refused.
//
// Input: a byte for the side (1 + b % 40), a byte choosing the property, then either the text as
// 16-bit units or voxels as (run, id) byte pairs.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "content/storage/ChunkDataCodec.h"
#include "fuzz/FuzzInput.h"
#include "platform/Log.h"

namespace {

using kv::fuzz::Check;

struct Reference {
    std::vector<std::uint16_t> voxels;
    bool corrupt = false, empty = false;
};

// Pair after pair, voxel after voxel, until the chunk is full; an odd last unit is no pair.
Reference Decode(const std::u16string& text, std::vector<std::uint16_t> voxels) {
    Reference r;
    r.empty = text.size() == 2 && text[1] == 0;
    const std::size_t n = voxels.size();
    std::size_t covered = 0, position = 0;
    bool zeroRun = false;
    for (std::size_t k = 0; k + 1 < text.size() && covered < n; k += 2) {
        const std::size_t count = text[k];
        zeroRun |= count == 0;
        covered += count;
        for (std::size_t i = 0; i < count && position < n; ++i) voxels[position++] = text[k + 1];
    }
    r.corrupt = covered != n || zeroRun;  // past the end, ended early, or a run of nothing
    r.voxels = std::move(voxels);
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (kv::Log::SetEchoToStderr(false), true);
    (void)quiet;
    if (size < 2) return 0;
    const std::size_t side = 1 + data[0] % 40;
    const std::size_t n = side * side * side;
    data += 2;
    size -= 2;

    if (data[-1] & 1) {
        std::u16string text;
        for (std::size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
        std::vector<std::uint16_t> voxels(n, 0xABCD);  // a value the text rarely holds
        const Reference reference = Decode(text, voxels);
        const kv::DecompressResult r = kv::DecompressData(text, voxels, "fuzz");
        Check(voxels == reference.voxels, "decoded voxels differ from the reference");
        Check(r.corrupt == reference.corrupt, "corrupt differs from the reference");
        Check(r.empty == reference.empty, "empty differs from the reference");
        return 0;
    }

    // Voxels from (run, id) pairs; a run byte of 255 stands for a long run, to reach runs past
    // the 16-bit pair limit on large sides. Ids above 0xD7FF appear when the id byte says so.
    std::vector<std::uint16_t> voxels;
    voxels.reserve(n);
    for (std::size_t i = 0; i + 1 < size && voxels.size() < n; i += 2) {
        const std::size_t run = data[i] == 255 ? n : data[i] + 1u;
        const std::uint16_t id = data[i + 1] >= 250 ? static_cast<std::uint16_t>(0xD7F0 + (data[i + 1] - 250) * 8)
                                                    : static_cast<std::uint16_t>(data[i + 1] * 37);
        for (std::size_t k = 0; k < run && voxels.size() < n; ++k) voxels.push_back(id);
    }
    voxels.resize(n, 0);
    bool storable = true;
    for (std::uint16_t v : voxels) storable &= v < kv::kFirstUnstorableValue;

    const std::optional<std::u16string> text = kv::CompressData(voxels, "fuzz");
    Check(text.has_value() == storable, "refused exactly when an id cannot be stored");
    if (!text) return 0;
    Check(text->size() % 2 == 0 && !text->empty(), "text is not whole pairs");
    std::size_t covered = 0;
    for (std::size_t k = 0; k < text->size(); k += 2) {
        Check((*text)[k] != 0, "a run of length 0");
        Check((*text)[k] <= kv::kMaxStoredRun && (*text)[k + 1] < kv::kFirstUnstorableValue, "an unstorable character");
        covered += (*text)[k];
    }
    Check(covered == n, "runs do not add up to the chunk");
    std::vector<std::uint16_t> back(n, 0xABCD);
    const kv::DecompressResult r = kv::DecompressData(*text, back, "fuzz");
    Check(!r.corrupt, "encoded text decodes as corrupt");
    Check(back == voxels, "round trip changed the voxels");
    return 0;
}
