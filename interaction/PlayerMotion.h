#pragma once
// PlayerMotion: where the server holds one client's player, in chunks. The client reports its
// chunk; the held position follows the report across the ground no faster than a player can
// move, so a client that claims to be far away gets there (and may ask for chunks there) only as
// soon as it could have walked or flown there. Height follows at once but stays within the band
// of chunks the world has: the game itself moves a player up or down at once (out of the ground,
// back from a fall), and the band is only a few chunks tall.
#include <cstdint>

#include "core/Index.h"

namespace kv {

class PlayerMotion {
public:
    // The first report places the player (where its own saved position is); a later one becomes
    // the goal once the player has moved toward the one before until now.
    void Report(const Index& chunk, double now, double chunksPerSecond);
    // Moves toward the last report by at most chunksPerSecond × the time since the last move.
    void Advance(double now, double chunksPerSecond);

    bool Placed() const { return placed_; }
    const Index& Reported() const { return reported_; }
    // The held position; y is the reported y within ±heightBand.
    Index Held(int heightBand) const;

private:
    bool placed_ = false;
    double x_ = 0, z_ = 0;  // chunks, with the fraction of a chunk travelled
    double at_ = 0;         // time of the last move
    Index reported_;
};

// A token bucket: `rate` a second up to `burst`, starting full. Spend may go below zero (work the
// server has already done for a client is paid back before more is done).
class RateBucket {
public:
    bool Has(double now, double rate, double burst);
    void Spend(double amount = 1) { tokens_ -= amount; }

private:
    double tokens_ = 0, at_ = -1;
};

}  // namespace kv
