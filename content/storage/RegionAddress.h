#pragma once
// Regions: cubes of 10 × 10 × 10 chunks, one region file each, one entry per chunk.
#include <string>

namespace kv {

inline constexpr int kRegionSide = 10;
inline constexpr int kRegionEntries = kRegionSide * kRegionSide * kRegionSide;

// The region coordinate of a chunk coordinate on one axis: c / 10 rounded down
// (chunks −10 … −1 lie in region −1, chunks 0 … 9 in region 0).
int RegionCoordinate(int chunkCoordinate);

// The entry number 0 … 999 of chunk (x, y, z) within its region. Negative coordinates are
// mirrored (c becomes −c − 1), so chunk (−1, −1, −1) has entry 0, like chunk (0, 0, 0).
int RegionEntry(int chunkX, int chunkY, int chunkZ);

// The region's file name: its index text "x,y,z" followed by ",.region".
std::string RegionFileName(int regionX, int regionY, int regionZ);

}  // namespace kv
