#pragma once
// Plays an input script: at the start of each frame (after the window's events, before Input is
// sampled) the script's events for that frame are fed into Input as device input.
#include <functional>
#include <string>

#include "app/InputScript.h"
#include "platform/Runtime.h"

namespace kv {

class ScriptPlayer final : public FrameService {
public:
    ScriptPlayer(InputScript script, std::string fileName)
        : script_(std::move(script)), file_(std::move(fileName)) {}

    // Takes a picture of this frame; null without a window.
    std::function<void(const std::string& path)> screenshot;
    // A window feeds the look axes every frame; without one the script sets them back itself.
    bool windowed = false;

    void SampleInput() override;

    // A press or release that found nothing stops the run; this says which line.
    bool Failed() const { return !failure_.empty(); }
    const std::string& Failure() const { return failure_; }
    std::size_t Played() const { return next_; }
    std::size_t Total() const { return script_.events.size(); }

private:
    void Play(const ScriptEvent& e);
    std::string Where(const ScriptEvent& e) const { return file_ + ":" + std::to_string(e.line); }

    InputScript script_;
    std::string file_;
    std::size_t next_ = 0;
    bool lookFed_ = false;  // in the previous frame
    std::string failure_;
};

}  // namespace kv
