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

struct DecodedRegion {
    std::vector<std::u16string> entries;  // always exactly 1000
    bool clean = true;                    // false: something was cut or dropped (logged)
};

// The entries of a region file. A file that does not hold exactly 1000 entries has lost or
// gained a separator somewhere, so no entry can be placed with certainty: all 1000 come back
// empty (never saved) and the file is not clean; never are entries moved onto other chunks. An
// entry with bytes that are not stored text (broken UTF-8 or a value of 55296 and above) keeps
// the text before the fault, the file is not clean, and the error names regionName, the entry
// and the byte offset. A leading byte-order mark is skipped.
DecodedRegion DecodeRegion(std::string_view bytes, std::string_view regionName);

// DecodeRegion's entries.
std::vector<std::u16string> DecodeRegionFile(std::string_view bytes, std::string_view regionName);

// The largest region file chunks of this side length can give: 1000 entries of the longest
// chunk text (every voxel its own run of a 3-byte id, 4 bytes a voxel), the separators and a
// byte-order mark. Side lengths outside 1 … 40 count as 40, the largest the format holds.
std::size_t MaxRegionFileBytes(int chunkSideLength);

}  // namespace kv
