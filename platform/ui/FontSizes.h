#pragma once
// Which pixel sizes of the UI font are rasterised. Text is drawn at the size its element asks
// for (reference sizes times the canvas scale, in drawable pixels), and each size gets glyphs of
// its own in the atlas, so nothing is a scaled bitmap. A size asked for that the atlas lacks makes
// the atlas be built again before the frame is drawn; sizes unused for a while are dropped then.
// Pure bookkeeping: the UI layer does the building.
#include <cstdint>
#include <map>
#include <vector>

namespace kv {

class FontSizes {
public:
    static constexpr int kSmallest = 6;
    static constexpr int kLargest = 160;        // larger text scales this size up
    static constexpr std::int64_t kKeepFrames = 600;  // unused this long: dropped at the next build

    // The size that is rasterised for text asked for at px.
    int Native(int px) const;
    // Sizes above px do not fit the GPU's largest texture beside the others: px is the largest.
    void LowerCeiling(int px);
    int Ceiling() const { return ceiling_; }

    void Use(int px, std::int64_t frame);
    bool Missing() const { return missing_; }
    // The sizes the next build holds, smallest first: those in use lately and those asked for.
    std::vector<int> Plan(std::int64_t frame) const;
    void Built(const std::vector<int>& sizes);
    const std::vector<int>& BuiltSizes() const { return built_; }

private:
    std::map<int, std::int64_t> lastUse_;  // native size -> frame
    std::vector<int> built_;
    bool missing_ = false;
    int ceiling_ = kLargest;
};

}  // namespace kv
