#include "content/storage/RegionFileText.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "content/storage/ChunkDataCodec.h"
#include "content/storage/RegionAddress.h"
#include "content/storage/Utf8Text.h"
#include "platform/Log.h"

namespace kv {
namespace {

constexpr std::string_view kSeparatorBytes = "\xEF\xBF\xBF";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string Prefix(std::string_view regionName) {
    return "Kavelt: Region file " + std::string(regionName);
}

constexpr std::uint64_t kNonAsciiUnits = 0xFF80FF80FF80FF80ULL;  // four 16-bit units at once
constexpr std::uint64_t kNonAsciiBytes = 0x8080808080808080ULL;   // eight bytes at once

// True when the four units at c are all below 128 (most characters of chunk texts are).
inline bool FourAscii(const char16_t* c) {
    std::uint64_t word;
    std::memcpy(&word, c, sizeof word);
    return (word & kNonAsciiUnits) == 0;
}

inline std::size_t Utf8Bytes(std::uint32_t c) { return 1 + (c >= 0x80) + (c >= 0x800); }

// Byte count of a storable entry in UTF-8; SIZE_MAX when it holds a value files cannot store.
std::size_t StoredSize(std::u16string_view text) {
    const char16_t* c = text.data();
    const char16_t* const end = c + text.size();
    std::size_t size = 0;
    bool unstorable = false;
    for (; c < end; ++c) {
        if (end - c >= 4 && FourAscii(c)) {
            size += 4;
            c += 3;
            continue;
        }
        size += Utf8Bytes(*c);
        unstorable |= *c >= kFirstUnstorableValue;
    }
    return unstorable ? SIZE_MAX : size;
}

// Writes a storable entry as UTF-8. Other characters than 1-byte ones are each stored as one
// 4-byte word of which only their own 2 or 3 bytes count, without branching on the length
// (1-, 2- and 3-byte characters are mixed at random); the buffer needs 3 bytes to spare.
char* PutEntry(std::u16string_view text, char* out) {
    const char16_t* c = text.data();
    const char16_t* const end = c + text.size();
    for (; c < end; ++c) {
        if (end - c >= 4 && FourAscii(c)) {
            for (int k = 0; k < 4; ++k) out[k] = static_cast<char>(c[k]);
            out += 4;
            c += 3;
            continue;
        }
        if constexpr (std::endian::native != std::endian::little) {
            out = PutUtf8(*c, out);
        } else {
            const std::uint32_t u = *c;
            const std::uint32_t two = (0xC0 | u >> 6) | (0x80 | (u & 0x3F)) << 8;
            const std::uint32_t three =
                (0xE0 | u >> 12) | (0x80 | ((u >> 6) & 0x3F)) << 8 | (0x80 | (u & 0x3F)) << 16;
            const std::uint32_t word = u < 0x80 ? u : u < 0x800 ? two : three;
            std::memcpy(out, &word, sizeof word);
            out += Utf8Bytes(u);
        }
    }
    return out;
}

}  // namespace

std::string EncodeRegionFile(std::span<const std::u16string> entries, std::string_view regionName) {
    const std::size_t given = entries.size();
    if (given != static_cast<std::size_t>(kRegionEntries)) {
        Log::Warning(Prefix(regionName) + " was given " + std::to_string(given) +
                     " entries to write instead of " + std::to_string(kRegionEntries) +
                     "; it is written with exactly " + std::to_string(kRegionEntries) + ".");
    }
    const std::size_t used = std::min(given, static_cast<std::size_t>(kRegionEntries));
    std::vector<std::size_t> sizes(used);
    std::size_t size = kSeparatorBytes.size() * (kRegionEntries - 1);
    for (std::size_t i = 0; i < used; ++i) {
        sizes[i] = StoredSize(entries[i]);
        if (sizes[i] == SIZE_MAX) {
            Log::Error(Prefix(regionName) + ": entry " + std::to_string(i) +
                       " holds a value that region files cannot store; it is written empty.");
            continue;
        }
        size += sizes[i];
    }
    constexpr std::size_t kSpare = 3;  // PutEntry stores whole words
    std::string bytes(size + kSpare, '\0');
    char* out = bytes.data();
    for (std::size_t i = 0; i < static_cast<std::size_t>(kRegionEntries); ++i) {
        if (i > 0) out = std::copy(kSeparatorBytes.begin(), kSeparatorBytes.end(), out);
        if (i < used && sizes[i] != SIZE_MAX) out = PutEntry(entries[i], out);
    }
    bytes.resize(size);
    return bytes;
}

std::string NewRegionFile() {
    std::string bytes;
    bytes.reserve(kSeparatorBytes.size() * (kRegionEntries - 1));
    for (int i = 1; i < kRegionEntries; ++i) bytes += kSeparatorBytes;
    return bytes;
}

namespace {

// Decodes the characters at p that need no checks of their own: eight 1-byte characters at once,
// or one well-formed character of up to three bytes. False when p needs the checked path
// (a separator, a fault, or the last bytes of the file).
inline bool DecodePlain(const char*& p, const char* end, char16_t* out, std::size_t& u) {
    if (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if ((word & kNonAsciiBytes) == 0) {
            for (int k = 0; k < 8; ++k) out[u + k] = static_cast<unsigned char>(p[k]);
            u += 8;
            p += 8;
            return true;
        }
    }
    if (end - p < 3) return false;
    // Free of branches that depend on the character's length: decode all three forms and keep
    // the one the lead byte names.
    const auto b0 = static_cast<unsigned char>(p[0]);
    const auto b1 = static_cast<unsigned char>(p[1]);
    const auto b2 = static_cast<unsigned char>(p[2]);
    const unsigned two = ((b0 & 0x1Fu) << 6) | (b1 & 0x3Fu);
    const unsigned three = ((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
    const bool isOne = b0 < 0x80;
    const bool isTwo = (b0 >= 0xC2) & (b0 <= 0xDF) & ((b1 & 0xC0) == 0x80);
    const bool isThree = ((b0 & 0xF0) == 0xE0) & ((b1 & 0xC0) == 0x80) & ((b2 & 0xC0) == 0x80) &
                         (three >= 0x800) & (three < kFirstUnstorableValue);
    if (!(isOne | isTwo | isThree)) return false;
    out[u++] = static_cast<char16_t>(isOne ? b0 : isTwo ? two : three);
    p += 1 + !isOne + isThree;
    return true;
}

}  // namespace

std::size_t MaxRegionFileBytes(int chunkSideLength) {
    const std::size_t side = chunkSideLength >= 1 && chunkSideLength <= 40 ? static_cast<std::size_t>(chunkSideLength) : 40;
    return static_cast<std::size_t>(kRegionEntries) * 4 * side * side * side +
           kSeparatorBytes.size() * (kRegionEntries - 1) + kByteOrderMark.size();
}

std::vector<std::u16string> DecodeRegionFile(std::string_view bytes, std::string_view regionName) {
    return DecodeRegion(bytes, regionName).entries;
}

DecodedRegion ReadRegionText(std::string_view bytes, std::size_t voxelsPerChunk) {
    DecodedRegion result;
    std::size_t start = bytes.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    const char* p = begin + start;
    // Entries are decoded back to back into one buffer; never more units than bytes.
    std::u16string units(bytes.size() - start, u'\0');
    std::vector<std::size_t> entryEnds;
    entryEnds.reserve(kRegionEntries);
    char16_t* const out = units.data();
    std::size_t u = 0;
    while (p < end) {
        if (DecodePlain(p, end, out, u)) continue;
        char16_t c = 0;
        const std::size_t len = GetUtf8(p, end, c);
        if (len != 0 && (c == kRegionEntrySeparator || c < kFirstUnstorableValue)) {
            if (c == kRegionEntrySeparator)
                entryEnds.push_back(u);
            else
                out[u++] = c;
            p += len;
            continue;
        }
        const auto offset = static_cast<std::size_t>(p - begin);
        result.clean = false;
        result.faults.push_back({entryEnds.size(), offset});
        const std::size_t next = bytes.find(kSeparatorBytes, offset + 1);
        p = next == std::string_view::npos ? end : begin + next;
    }
    entryEnds.push_back(u);

    result.entries.resize(kRegionEntries);
    result.entriesInFile = entryEnds.size();
    std::size_t placed = kRegionEntries;
    if (entryEnds.size() != static_cast<std::size_t>(kRegionEntries)) {
        result.clean = false;
        // A separator too many or too few moves every later entry onto another chunk, and
        // nothing tells where it is. A file cut short is the exception: up to the cut its entries
        // are where they belong, and an entry that lost or gained a separator no longer covers
        // one chunk, so the entries before the first that is not whole stay in place.
        placed = 0;
        if (voxelsPerChunk > 0 && entryEnds.size() < static_cast<std::size_t>(kRegionEntries)) {
            std::size_t fault = 0;
            std::size_t from = 0;
            for (; placed < entryEnds.size(); ++placed) {
                while (fault < result.faults.size() && result.faults[fault].entry < placed) ++fault;
                if (fault < result.faults.size() && result.faults[fault].entry == placed) break;
                const std::u16string_view text(units.data() + from, entryEnds[placed] - from);
                if (!text.empty() && !CheckChunkText(text).Whole(voxelsPerChunk)) break;
                from = entryEnds[placed];
            }
        }
    }
    result.kept = placed;
    std::size_t from = 0;
    for (std::size_t i = 0; i < placed; ++i) {
        result.entries[i].assign(units, from, entryEnds[i] - from);
        from = entryEnds[i];
    }
    return result;
}

DecodedRegion DecodeRegion(std::string_view bytes, std::string_view regionName, std::size_t voxelsPerChunk) {
    DecodedRegion result = ReadRegionText(bytes, voxelsPerChunk);
    for (const RegionTextFault& f : result.faults)
        Log::Error(Prefix(regionName) + ": entry " + std::to_string(f.entry) +
                   " holds bytes that are not chunk data text at byte " + std::to_string(f.byte) +
                   "; the entry is cut there.");
    if (result.entriesInFile == static_cast<std::size_t>(kRegionEntries)) return result;
    const std::string found = Prefix(regionName) + " holds " + std::to_string(result.entriesInFile) +
                              " entries instead of " + std::to_string(kRegionEntries);
    if (result.kept == 0)
        Log::Error(found + "; no entry can be placed with certainty, so its chunks count as never saved.");
    else
        Log::Error(found + ": it was cut short. The " + std::to_string(result.kept) + " entries before entry " +
                   std::to_string(result.kept) + " are kept; the others count as never saved.");
    return result;
}

}  // namespace kv
