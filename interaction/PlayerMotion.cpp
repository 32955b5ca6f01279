/*
 * Limits how fast a reported position takes effect and how often work may be done, both from the
 * time passed between calls. Callers supply the clock, and a time that runs backward counts as
 * zero.
 */
#include "interaction/PlayerMotion.h"

#include <algorithm>
#include <cmath>

namespace kv {

void PlayerMotion::Report(const Index& chunk, double now, double chunksPerSecond) {
    if (!placed_) {
        placed_ = true;
        x_ = chunk.x;
        z_ = chunk.z;
        at_ = now;
    } else {
        // Travel up to now still counts toward the old goal, so this must run before reported_ is
        // replaced.
        Advance(now, chunksPerSecond);
    }
    reported_ = chunk;
}

void PlayerMotion::Advance(double now, double chunksPerSecond) {
    if (!placed_) return;
    const double seconds = std::max(0.0, now - at_);
    at_ = now;
    const double dx = reported_.x - x_, dz = reported_.z - z_;
    const double distance = std::hypot(dx, dz);
    const double step = chunksPerSecond * seconds;
    // Also catches distance 0, which keeps the division below valid. With dx = 3, dz = 4 and step
    // 1, the move is (0.6, 0.8).
    if (distance <= step) {
        x_ = reported_.x;
        z_ = reported_.z;
    } else if (step > 0) {
        x_ += dx * (step / distance);
        z_ += dz * (step / distance);
    }
}

Index PlayerMotion::Held(int heightBand) const {
    const int band = std::max(heightBand, 0);
    // x_ and z_ lie between two reported chunks, both inside int.
    return Index(static_cast<std::int32_t>(std::lround(x_)), std::clamp(reported_.y, -band, band),
                 static_cast<std::int32_t>(std::lround(z_)));
}

bool RateBucket::Has(double now, double rate, double burst) {
    if (at_ < 0) {
        tokens_ = burst;
        at_ = now;
    }
    tokens_ = std::min(burst, tokens_ + std::max(0.0, now - at_) * rate);
    at_ = now;
    return tokens_ >= 1;
}

}  // namespace kv
