// Region text decoder against a plain reference decoder written from the format, and the round
// trip: what decodes cleanly is encoded back to the very same bytes, and what is encoded always
// decodes cleanly to the same entries.
//
// Input: a mode byte, then file bytes. With an odd mode byte, separators are appended until the
// file has 1000 entries, so that most inputs reach the decoding of whole regions.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "content/storage/RegionFileText.h"
#include "fuzz/FuzzInput.h"
#include "platform/Log.h"

namespace {

using kv::fuzz::Check;
const std::string kSeparator = "\xEF\xBF\xBF";

struct Reference {
    std::vector<std::u16string> entries;
    bool clean = true;
    std::vector<std::u16string> found;  // every entry the file holds, cut at its first fault
    std::vector<bool> faulty;           // per found entry: it held a fault
};

// Whether text is exactly one chunk of `voxels` voxels: whole pairs, no run of length 0.
bool Whole(const std::u16string& text, std::size_t voxels) {
    if (text.size() % 2 != 0) return false;
    std::size_t covered = 0;
    for (std::size_t k = 0; k < text.size(); k += 2) {
        if (text[k] == 0) return false;
        covered += text[k];
    }
    return covered == voxels;
}

// One character at i: its value and length, or length 0 when the bytes there are not stored text
// (the shortest 1-3 byte form of a value below U+D800, or U+FFFF, the separator).
std::size_t ReadCharacter(std::string_view b, std::size_t i, std::uint32_t& value) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(b[k])); };
    const std::uint32_t b0 = byte(i);
    if (b0 < 0x80) {
        value = b0;
        return 1;
    }
    const auto continuation = [&](std::size_t k) { return k < b.size() && (byte(k) & 0xC0) == 0x80; };
    if ((b0 & 0xE0) == 0xC0) {
        if (!continuation(i + 1)) return 0;
        value = ((b0 & 0x1F) << 6) | (byte(i + 1) & 0x3F);
        return value >= 0x80 ? 2 : 0;
    }
    if ((b0 & 0xF0) == 0xE0) {
        if (!continuation(i + 1) || !continuation(i + 2)) return 0;
        value = ((b0 & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F);
        if (value < 0x800) return 0;
        return value < 0xD800 || value == 0xFFFF ? 3 : 0;
    }
    return 0;
}

Reference Decode(std::string_view bytes) {
    Reference r;
    std::size_t i = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    std::vector<std::u16string> found(1);
    std::vector<bool> faulty(1, false);
    while (i < bytes.size()) {
        std::uint32_t value = 0;
        const std::size_t length = ReadCharacter(bytes, i, value);
        if (length == 0) {
            // The entry is cut: decoding goes on at the next separator after the fault.
            r.clean = false;
            faulty.back() = true;
            const std::size_t next = bytes.find(kSeparator, i + 1);
            i = next == std::string_view::npos ? bytes.size() : next;
            continue;
        }
        if (value == 0xFFFF) {
            found.emplace_back();
            faulty.push_back(false);
        } else {
            found.back().push_back(static_cast<char16_t>(value));
        }
        i += length;
    }
    r.entries.assign(1000, std::u16string());
    r.found = found;
    r.faulty = faulty;
    if (found.size() != 1000) {
        r.clean = false;  // no entry can be placed
        return r;
    }
    r.entries = std::move(found);
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (kv::Log::SetEchoToStderr(false), true);
    (void)quiet;
    if (size == 0) return 0;
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        std::size_t separators = 0;
        for (std::size_t at = bytes.find(kSeparator); at != std::string::npos; at = bytes.find(kSeparator, at + 3))
            ++separators;
        for (; separators < 999; ++separators) bytes += kSeparator;
    }

    const kv::DecodedRegion decoded = kv::DecodeRegion(bytes, "fuzz");
    const Reference reference = Decode(bytes);
    Check(decoded.entries.size() == 1000, "not 1000 entries");
    Check(decoded.clean == reference.clean, "clean differs from the reference");
    Check(decoded.entries == reference.entries, "entries differ from the reference");

    // With the chunk size known, a file with fewer entries keeps those before its first that is
    // not whole; any other file decodes as without it.
    const std::size_t voxels = std::size_t{1} << (data[0] >> 5);  // 1 … 128, small enough to be hit
    const kv::DecodedRegion salvaged = kv::ReadRegionText(bytes, voxels);
    const std::size_t found = reference.found.size();
    Check(salvaged.entriesInFile == found, "the entry count differs from the reference");
    Check(salvaged.faults.empty() == reference.clean || found != 1000, "faults without an unclean file");
    if (found == 1000) {
        Check(salvaged.entries == decoded.entries && salvaged.kept == 1000, "a whole file decodes otherwise with a chunk size");
    } else if (found > 1000) {
        Check(salvaged.kept == 0 && salvaged.entries == decoded.entries, "entries kept from a file with too many");
    } else {
        std::size_t kept = 0;
        while (kept < found && !reference.faulty[kept] && (reference.found[kept].empty() || Whole(reference.found[kept], voxels)))
            ++kept;
        Check(salvaged.kept == kept, "kept another number of entries than the reference");
        for (std::size_t e = 0; e < 1000; ++e)
            Check(salvaged.entries[e] == (e < kept ? reference.found[e] : std::u16string()), "a kept entry differs");
    }

    const std::string encoded = kv::EncodeRegionFile(decoded.entries, "fuzz");
    if (decoded.clean && bytes.substr(0, 3) != "\xEF\xBB\xBF") Check(encoded == bytes, "a clean file does not encode back to its bytes");
    const kv::DecodedRegion again = kv::DecodeRegion(encoded, "fuzz");
    Check(again.clean, "an encoded region does not decode cleanly");
    Check(again.entries == decoded.entries, "an encoded region decodes to other entries");
    return 0;
}
