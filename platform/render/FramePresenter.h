#pragma once
// Last service of a windowed frame: writes a requested screenshot of the finished picture and
// shows it (buffer swap).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Runtime.h"

namespace kv {

class Window;

// Reads the current framebuffer (Screen size) and writes it as a PNG, top row first.
bool WriteFramebufferPng(const std::string& path, std::string& error);

class FramePresenter final : public FrameService {
public:
    explicit FramePresenter(Window& window) : window_(window) {}
    void DrawUi() override;

    // With a path: on the frame-th frame drawn, the picture goes to the file and the runtime quits.
    std::string screenshotPath;
    std::int64_t screenshotFrame = 1;
    bool screenshotWritten = false;  // tried, with or without success
    bool screenshotFailed = false;
    std::int64_t framesPresented = 0;

    // A picture of the frame being drawn now goes to the file; the run goes on.
    void RequestScreenshot(const std::string& path) { requested_.push_back(path); }

private:
    bool Write(const std::string& path);  // logs; false on failure
    Window& window_;
    std::vector<std::string> requested_;
};

}  // namespace kv
