#pragma once
// Checking a world folder before it is played: every region file and the seed file are read as
// the game reads them and what is damaged is listed, region file by region file and entry by
// entry. Nothing is written, renamed or copied, and no link is followed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Index.h"

namespace kv {

struct WorldCheckRules {
    int chunkSideLength = 16;     // 1 … 40; chunk texts must cover exactly its cube of voxels
    std::uint32_t blockIds = 0;   // the block table's ids are 0 … blockIds − 1
};

struct WorldFinding {
    std::string file;               // its name in the world folder
    std::optional<int> entry;       // of a region file
    std::optional<Index> chunk;     // the chunk of that entry
    std::string problem;
};

struct WorldCheckResult {
    std::vector<WorldFinding> damage;  // by file name, then entry
    std::vector<std::string> notes;    // what is worth knowing but not damage
    int regionFiles = 0;
    std::int64_t chunks = 0;           // saved chunks (entries that are not empty)
    std::optional<int> seed;           // when the seed file holds one
    bool Sound() const { return damage.empty(); }
};

// Checks the world in folder (ending in '/'): each region file ("x,y,z,.region") must be a
// regular file the game can read, hold stored text, exactly 1000 entries, and each entry that is
// not empty must be run-length pairs without runs of length 0, covering exactly S³ voxels, with
// block ids the block table has; the seed file must hold a seed (a world without one is sound
// only while it has no region). progress(done, total) is called after each region file.
WorldCheckResult CheckWorldFolder(const std::string& folder, const WorldCheckRules& rules,
                                  const std::function<void(int done, int total)>& progress = {});

// One line: "FILE: entry N (chunk X,Y,Z): PROBLEM", or "FILE: PROBLEM".
std::string FindingText(const WorldFinding& finding);

// The region of a file name "x,y,z,.region" written exactly as the game writes it; none otherwise.
std::optional<Index> RegionOfFileName(const std::string& name);

// The chunk that entry (0 … 999) of a region stands for; none outside the range of coordinates.
std::optional<Index> ChunkOfRegionEntry(const Index& region, int entry);

}  // namespace kv
