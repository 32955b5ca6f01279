#include "platform/ui/FontSizes.h"

#include <algorithm>

namespace kv {

int FontSizes::Native(int px) const { return std::clamp(px, kSmallest, ceiling_); }

void FontSizes::LowerCeiling(int px) {
    ceiling_ = std::clamp(px, kSmallest, ceiling_);
    // What was asked for above it is now asked for at it.
    std::map<int, std::int64_t> lowered;
    for (const auto& [size, last] : lastUse_) {
        auto& slot = lowered[Native(size)];
        slot = std::max(slot, last);
    }
    lastUse_ = std::move(lowered);
}

void FontSizes::Use(int px, std::int64_t frame) {
    const int n = Native(px);
    lastUse_[n] = frame;
    if (!std::binary_search(built_.begin(), built_.end(), n)) missing_ = true;
}

std::vector<int> FontSizes::Plan(std::int64_t frame) const {
    std::vector<int> sizes;
    for (const auto& [size, last] : lastUse_)
        if (frame - last <= kKeepFrames) sizes.push_back(size);
    return sizes;  // the map keeps them in order
}

void FontSizes::Built(const std::vector<int>& sizes) {
    built_ = sizes;
    std::sort(built_.begin(), built_.end());
    missing_ = false;
    // Sizes left out of a build are forgotten, so they do not come back without being asked for.
    std::erase_if(lastUse_, [&](const auto& entry) { return !std::binary_search(built_.begin(), built_.end(), entry.first); });
}

}  // namespace kv
