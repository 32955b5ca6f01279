#include "content/storage/RegionAddress.h"

namespace kv {
namespace {

// c for c ≥ 0, −c − 1 for c < 0 (never overflows, also for the lowest int).
inline int Mirrored(int c) { return c >= 0 ? c : -(c + 1); }

}  // namespace

int RegionCoordinate(int chunkCoordinate) {
    // Floor division written so that it cannot overflow at the lowest int.
    return chunkCoordinate >= 0 ? chunkCoordinate / kRegionSide
                                : -(Mirrored(chunkCoordinate) / kRegionSide) - 1;
}

int RegionEntry(int chunkX, int chunkY, int chunkZ) {
    // (x′ + 10·y′ + 100·z′) mod 1000, reduced per axis first so the sum stays small.
    const int x = Mirrored(chunkX) % kRegionEntries;
    const int y = Mirrored(chunkY) % (kRegionEntries / kRegionSide);
    const int z = Mirrored(chunkZ) % kRegionSide;
    return (x + kRegionSide * y + kRegionSide * kRegionSide * z) % kRegionEntries;
}

std::string RegionFileName(int regionX, int regionY, int regionZ) {
    return std::to_string(regionX) + "," + std::to_string(regionY) + "," +
           std::to_string(regionZ) + ",.region";
}

}  // namespace kv
