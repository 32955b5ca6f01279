#pragma once
// LandingWatch: how long a game run takes from launch until the player first stands on meshed
// ground, and where that time goes. As a frame service it looks, before each frame's input, at
// what the previous frame left: the player made, the chunks under it meshed, its controller
// switched on, the controller grounded. One line sums it up when the run ends.
#include <optional>
#include <string>

#include "platform/Runtime.h"
#include "platform/Stopwatch.h"

namespace kv {

class LandingWatch final : public FrameService {
public:
    // `launch` runs from the start of the run (before the window opened).
    explicit LandingWatch(const Stopwatch& launch) : launch_(launch) {}

    void MarkSceneBuilt() { sceneBuilt_ = launch_.ElapsedSeconds(); }
    void SampleInput() override;

    bool Landed() const { return landed_.has_value(); }
    // "Landed on meshed ground 3.52 s after launch (frame 190): ..." or why not.
    std::string Summary() const;

private:
    const Stopwatch& launch_;
    double sceneBuilt_ = 0;
    std::optional<double> firstFrame_, playerMade_, groundMeshed_, controllerOn_, landed_;
    std::int64_t landedFrame_ = 0;
};

}  // namespace kv
