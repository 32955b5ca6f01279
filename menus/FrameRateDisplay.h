#pragma once
// The frame-rate overlay: a smoothed frame time, shown as whole frames per second at the upper
// centre of the screen.
#include <string>

#include "platform/Component.h"

namespace kv {

class FrameRateDisplay : public Behaviour<FrameRateDisplay> {
public:
    float deltaTime = 0;  // smoothed frame time, seconds

    static constexpr float kSmoothing = 0.1f;
    static constexpr int kFontSize = 15;

    void OnFrame() override;
    void OnGuiPass() override;
    std::string Text() const;  // "50 fps"
};

}  // namespace kv
