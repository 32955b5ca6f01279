#pragma once
// Frame times of a windowed run, for the figures printed when it ends.
#include <cstdint>
#include <vector>

#include "platform/Runtime.h"

namespace kv {

class GlRenderer;
class ImGuiLayer;

class FrameFigures final : public FrameService {
public:
    explicit FrameFigures(const GlRenderer& renderer) : renderer_(renderer) {}
    void DrawUi() override;
    void Print() const;
    const ImGuiLayer* ui = nullptr;  // its font atlas figures are printed too

private:
    static constexpr std::int64_t kRecent = 100;
    const GlRenderer& renderer_;
    std::int64_t frames_ = 0, worstFrame_ = 0;
    double worstMs_ = 0, worstStreamingMs_ = 0;
    double firstMs_[2] = {};
    std::int64_t lastStreamingFrame_ = 0;
    double recent_[kRecent] = {};
    double renderMs_[kRecent] = {};
    std::vector<double> all_;  // every frame after the first two, for the median and 99th percentile
};

}  // namespace kv
