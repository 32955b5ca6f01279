#pragma once
// Region file contents: the 1000 entry texts (chunk data texts, empty for chunks never saved)
// in entry order with U+FFFF between two entries, stored as UTF-8 without byte-order mark.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

inline constexpr char16_t kRegionEntrySeparator = u'\xFFFF';

// The file bytes of a region holding entries: always exactly 1000 entries and 999 separators.
// Missing entries are written empty and entries past 1000 are left out (both logged as
// warnings). An entry holding a character that stored text cannot carry (see
// IsStorableChunkText) is written empty and logged as an error naming regionName and the entry.
std::string EncodeRegionFile(std::span<const std::u16string> entries, std::string_view regionName);

// The bytes of a newly created region file: 999 separators.
std::string NewRegionFile();

// Where an entry holds bytes that are not chunk data text; the entry is cut there.
struct RegionTextFault {
    std::size_t entry = 0;
    std::size_t byte = 0;  // offset in the file
};

struct DecodedRegion {
    std::vector<std::u16string> entries;  // always exactly 1000
    bool clean = true;                    // false: something was cut or dropped (logged)
    std::size_t entriesInFile = 1000;     // how many entries the file holds
    // Of a file without exactly 1000 entries: entries 0 … kept − 1 were kept, the others are empty.
    std::size_t kept = 1000;
    std::vector<RegionTextFault> faults;  // in file order
};

// The entries of a region file, without logging (pure, safe on any thread). A leading
// byte-order mark is skipped. An entry with bytes that are not stored text (broken UTF-8 or a
// value of 55296 and above) keeps the text before the fault and the file is not clean.
// A file that does not hold exactly 1000 entries has lost or gained a separator somewhere, or was
// cut short, and is not clean; entries are never moved onto other chunks:
// - with fewer, and voxelsPerChunk given (above 0), every entry before the first bad one is kept:
//   an entry is bad when it holds bytes that are not text, or is not empty and does not cover
//   exactly voxelsPerChunk voxels (see ChunkTextCheck::Whole). A file cut short keeps every whole
//   entry before the cut that way.
// - otherwise no entry can be placed with certainty: all 1000 come back empty (never saved).
DecodedRegion ReadRegionText(std::string_view bytes, std::size_t voxelsPerChunk = 0);

// ReadRegionText, logging what is wrong as errors that name regionName, the entry and the byte
// offset.
DecodedRegion DecodeRegion(std::string_view bytes, std::string_view regionName, std::size_t voxelsPerChunk = 0);

// DecodeRegion's entries.
std::vector<std::u16string> DecodeRegionFile(std::string_view bytes, std::string_view regionName);

// The largest region file chunks of this side length can give: 1000 entries of the longest
// chunk text (every voxel its own run of a 3-byte id, 4 bytes a voxel), the separators and a
// byte-order mark. Side lengths outside 1 … 40 count as 40, the largest the format holds.
std::size_t MaxRegionFileBytes(int chunkSideLength);

}  // namespace kv
