/*
 * Examines a world folder without writing to it and collects what is wrong as findings and what is
 * merely worth knowing as notes. CheckWorldFolder sorts the entry names into kinds, gives each
 * region file to RegionChecker, then checks the seed and orders the findings. Region files go
 * through ReadRegionText, which does not log, so its faults reach the caller only through the
 * result. The region files come before the seed, because their number decides whether a missing
 * seed is damage.
 */
#include "content/storage/WorldCheck.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "content/storage/ChunkDataCodec.h"
#include "content/storage/RegionAddress.h"
#include "content/storage/RegionFileText.h"
#include "core/Engine.h"
#include "platform/Files.h"

namespace kv {
namespace {

constexpr std::string_view kRegionSuffix = ",.region";
constexpr const char* kSeedName = "seed";

std::string Count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A file error without its "Cannot read PATH: " head, which the finding names already.
std::string Reason(const std::string& error, const std::string& path) {
    const std::string head = "Cannot read " + path + ": ";
    return error.starts_with(head) ? error.substr(head.size()) : error;
}

// One checker serves the whole folder and appends to the result it refers to, so rules and result
// must outlive it. voxels is the side length cubed, the number every non-empty entry has to cover.
struct RegionChecker {
    const WorldCheckRules& rules;
    std::size_t voxels;
    WorldCheckResult& result;

    void Damage(const std::string& file, std::optional<int> entry, const Index& region, std::string problem) {
        std::optional<Index> chunk = entry ? ChunkOfRegionEntry(region, *entry) : std::nullopt;
        result.damage.push_back({file, entry, chunk, std::move(problem)});
    }

    void Check(const std::string& folder, const std::string& name, const Index& region) {
        FileResult<Files::Content> file = Files::ReadRegularFile(folder + name, MaxRegionFileBytes(rules.chunkSideLength));
        if (!file) {
            Damage(name, std::nullopt, region,
                   "cannot be read: " + Reason(file.error, folder + name) + "; the game leaves it as it is and saves nothing into it");
            return;
        }
        const DecodedRegion decoded = ReadRegionText(file.value->bytes, voxels);
        std::vector<bool> cut(kRegionEntries, false);
        for (const RegionTextFault& f : decoded.faults) {
            if (f.entry < cut.size()) cut[f.entry] = true;
            Damage(name, static_cast<int>(f.entry), region,
                   "bytes that are not chunk data text at byte " + std::to_string(f.byte) + "; the entry is cut there");
        }
        if (decoded.entriesInFile != static_cast<std::size_t>(kRegionEntries)) {
            std::string problem = "holds " + std::to_string(decoded.entriesInFile) + " entries instead of " +
                                  std::to_string(kRegionEntries) + "; ";
            // Entries count from 0, so kept is both the number of entries kept and the first one
            // lost: with 412 kept, those are entries 0 to 411 and the text says "before entry
            // 412".
            if (decoded.kept == 0)
                problem += "no entry can be placed with certainty, so the game counts all its chunks as never saved";
            else
                problem += "it was cut short: the game keeps the " + Count(decoded.kept, "entry", "entries") +
                           " before entry " + std::to_string(decoded.kept) + " and counts the others as never saved";
            Damage(name, std::nullopt, region, problem);
        }
        for (std::size_t i = 0; i < decoded.entries.size(); ++i) {
            const std::u16string& text = decoded.entries[i];
            if (text.empty()) continue;
            ++result.chunks;
            // A cut text normally ends before its last voxel, so the run checks would only report
            // the same damage again. It still counts as a chunk.
            if (cut[i]) continue;  // already named
            const ChunkTextCheck check = CheckChunkText(text, rules.blockIds);
            const int entry = static_cast<int>(i);
            if (check.oddLength)
                Damage(name, entry, region, "ends in a run length without its block id");
            if (check.zeroRun)
                Damage(name, entry, region, "holds a run of length 0, which no save writes");
            // A chunk saved with side 8 covers 512 voxels, so a check with side 16 reports it
            // against 4096. The tests here are independent, and one entry can yield several
            // findings.
            if (check.covered != voxels)
                Damage(name, entry, region,
                       "its runs cover " + std::to_string(check.covered) + " voxels instead of " + std::to_string(voxels) +
                           " (saved with another chunk size, or damaged)");
            if (check.unknownVoxels > 0)
                Damage(name, entry, region,
                       "block id " + std::to_string(check.firstUnknownId) + " at voxel " +
                           std::to_string(check.firstUnknownVoxel) + " is not in the block table (ids 0 to " +
                           std::to_string(rules.blockIds - 1) + "); " + Count(check.unknownVoxels, "voxel holds", "voxels hold") +
                           " such ids");
        }
    }
};

// Relies on regionFiles being final. result.seed is set only when the file parses; a missing,
// unreadable or malformed seed leaves it as it was.
void CheckSeed(const std::string& folder, WorldCheckResult& result) {
    const std::string path = folder + kSeedName;
    FileResult<Files::EntryType> type = Files::TypeOf(path);
    if (type && *type.value == Files::EntryType::Missing) {
        if (result.regionFiles > 0)
            result.damage.push_back({kSeedName, std::nullopt, std::nullopt,
                                     "missing: the game would draw a new seed, and new terrain would not meet the saved regions"});
        else
            result.notes.push_back("no seed file yet: the game makes one when it first generates terrain");
        return;
    }
    FileResult<Files::Content> file = Files::ReadRegularFile(path, 4096);
    if (!file) {
        result.damage.push_back({kSeedName, std::nullopt, std::nullopt,
                                 "cannot be read: " + Reason(file.error, path) + "; the game leaves it as it is and saves no region"});
        return;
    }
    if (std::optional<int> seed = Engine::ParseSeedText(file.value->bytes)) {
        result.seed = seed;
        return;
    }
    result.damage.push_back({kSeedName, std::nullopt, std::nullopt,
                             "does not hold a whole number other than 0; the game plays seed " +
                                 std::to_string(Engine::SeedFromDamagedFile(file.value->bytes)) +
                                 ", derived from its content"});
}

}  // namespace

// Parses three integers separated by commas and then requires that RegionFileName gives back the
// same name. "1,-2,3,.region" yields (1, -2, 3); "1,2,.region" fails for want of a second comma
// before the suffix.
std::optional<Index> RegionOfFileName(const std::string& name) {
    if (name.size() <= kRegionSuffix.size() || !name.ends_with(kRegionSuffix)) return std::nullopt;
    const char* p = name.data();
    const char* const end = name.data() + name.size() - kRegionSuffix.size();
    int xyz[3] = {};
    for (int k = 0; k < 3; ++k) {
        auto [next, ec] = std::from_chars(p, end, xyz[k]);
        if (ec != std::errc() || next == p) return std::nullopt;
        p = next;
        if (k < 2) {
            if (p == end || *p != ',') return std::nullopt;
            ++p;
        }
    }
    // "1,2,3,4,.region" ends here with ",4" left over.
    if (p != end) return std::nullopt;
    // Only the name the game itself gives the region ("+1", "01" or "-0" name other files).
    if (RegionFileName(xyz[0], xyz[1], xyz[2]) != name) return std::nullopt;
    return Index(xyz[0], xyz[1], xyz[2]);
}

// Inverts RegionEntry by trying the chunks of the region one by one, which leaves the entry layout
// defined in that one function. None comes back when no chunk has that entry number, or when the
// one that has it lies outside 32-bit coordinates.
std::optional<Index> ChunkOfRegionEntry(const Index& region, int entry) {
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    // A region coordinate times kRegionSide can exceed 32 bits, so the corner is formed in 64
    // bits. Region -1 starts at chunk -kRegionSide and ends at chunk -1.
    const std::int64_t base[3] = {std::int64_t{region.x} * kRegionSide, std::int64_t{region.y} * kRegionSide,
                                  std::int64_t{region.z} * kRegionSide};
    for (int dz = 0; dz < kRegionSide; ++dz)
        for (int dy = 0; dy < kRegionSide; ++dy)
            for (int dx = 0; dx < kRegionSide; ++dx) {
                const std::int64_t c[3] = {base[0] + dx, base[1] + dy, base[2] + dz};
                if (std::any_of(c, c + 3, [&](std::int64_t v) { return v < lowest || v > highest; })) continue;
                const Index chunk(static_cast<std::int32_t>(c[0]), static_cast<std::int32_t>(c[1]),
                                  static_cast<std::int32_t>(c[2]));
                if (RegionEntry(chunk.x, chunk.y, chunk.z) == entry) return chunk;
            }
    return std::nullopt;
}

// An empty file name marks a finding about the folder itself and gets no prefix. A finding with an
// entry but no chunk reads like "1,0,0,.region: entry 7: " and then the problem.
std::string FindingText(const WorldFinding& f) {
    std::string text = f.file.empty() ? "" : f.file + ": ";
    if (f.entry) {
        text += "entry " + std::to_string(*f.entry);
        if (f.chunk) text += " (chunk " + f.chunk->ToString() + ")";
        text += ": ";
    }
    return text + f.problem;
}

// folder is joined to names as it stands, so it must end in a separator. A folder that cannot be
// listed gives that one finding and nothing else.
WorldCheckResult CheckWorldFolder(const std::string& folder, const WorldCheckRules& rules,
                                  const std::function<void(int, int)>& progress) {
    WorldCheckResult result;
    FileResult<std::vector<std::string>> names = Files::ListEntries(folder);
    if (!names) {
        result.damage.push_back({"", std::nullopt, std::nullopt, names.error});
        return result;
    }
    std::vector<std::pair<std::string, Index>> regions;
    std::size_t temporaries = 0, copies = 0, strangers = 0;
    for (const std::string& name : *names.value) {
        // The order of the tests matters: region names end in the suffix too, so only those that
        // RegionOfFileName rejected may reach the last test. Names that match none are ignored.
        if (std::optional<Index> region = RegionOfFileName(name)) regions.emplace_back(name, *region);
        else if (Files::IsTemporaryName(name)) ++temporaries;
        else if (name.find(",.region.damaged-") != std::string::npos) ++copies;
        else if (name.ends_with(kRegionSuffix)) ++strangers;
    }
    std::sort(regions.begin(), regions.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const int side = rules.chunkSideLength;
    const std::size_t voxels = static_cast<std::size_t>(side) * side * side;
    RegionChecker checker{rules, voxels, result};
    const int total = static_cast<int>(regions.size());
    for (const auto& [name, region] : regions) {
        checker.Check(folder, name, region);
        ++result.regionFiles;
        // Runs after each file with the number done, so the last call has both numbers equal; a
        // folder without region files gives no call.
        if (progress) progress(result.regionFiles, total);
    }
    CheckSeed(folder, result);
    // Findings about a whole file take -1 and so come before its entry 0. The sort is stable to
    // keep several findings of one entry in the order the checks made them.
    std::stable_sort(result.damage.begin(), result.damage.end(), [](const WorldFinding& a, const WorldFinding& b) {
        if (a.file != b.file) return a.file < b.file;
        return a.entry.value_or(-1) < b.entry.value_or(-1);
    });
    if (temporaries > 0)
        result.notes.push_back(Count(temporaries, "temporary file", "temporary files") +
                               " of interrupted saves: the game removes them when the world opens");
    if (copies > 0)
        result.notes.push_back(Count(copies, "copy", "copies") + " of damaged region files kept aside (NAME.damaged-N)");
    if (strangers > 0)
        result.notes.push_back(Count(strangers, "file ends", "files end") +
                               " in \",.region\" without a region's name: the game does not read them");
    return result;
}

}  // namespace kv
