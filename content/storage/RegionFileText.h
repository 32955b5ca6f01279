#pragma once
// Region file contents: the 1000 entry texts (chunk data texts, empty for chunks never saved)
// in entry order with U+FFFF between two entries, stored as UTF-8 without byte-order mark.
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

// The entries of a region file: always exactly 1000. A file with fewer entries gets empty ones
// for the rest (never saved); entries past 1000 are dropped; both are logged as warnings. An
// entry with bytes that are not stored text (broken UTF-8 or a value of 55296 and above) keeps
// the text before the fault, and the error names regionName, the entry and the byte offset.
// A leading byte-order mark is skipped.
std::vector<std::u16string> DecodeRegionFile(std::string_view bytes, std::string_view regionName);

}  // namespace kv
