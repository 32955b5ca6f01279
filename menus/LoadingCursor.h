#pragma once
// A loading spinner: turns its object about z at 300 degrees per second, clockwise.
#include "platform/Component.h"

namespace kv {

class LoadingCursor : public Behaviour<LoadingCursor> {
public:
    float h = 0;  // decreases by the frame time every frame

    static constexpr float kDegreesPerSecond = 300;

    void OnFrame() override;
};

}  // namespace kv
