#pragma once
// Everything a run in a window needs beside the scene: the window with its GL context, the
// renderer with the block atlas, the UI layer, the frame presenter and the frame figures. The
// viewer and the game in a window share it. The window opens at the size asked for (--window),
// else at the size it last had ("WindowWidth", "WindowHeight" in the preferences, in points) as
// far as it fits the display; a size the user gave it by resizing is stored when it closes.
#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "app/FrameFigures.h"
#include "platform/render/FramePresenter.h"
#include "platform/render/GlRenderer.h"
#include "platform/ui/ImGuiLayer.h"
#include "platform/window/Window.h"

namespace kv {

class WindowStack {
public:
    // Null, with one line on stderr saying how to run without a display, when there is none.
    static std::unique_ptr<WindowStack> Open(const CommandLine& cl);
    ~WindowStack();
    WindowStack(const WindowStack&) = delete;
    WindowStack& operator=(const WindowStack&) = delete;

    Window& window() { return *window_; }
    GlRenderer& renderer() { return *renderer_; }
    ImGuiLayer& ui() { return *ui_; }
    FramePresenter& presenter() { return *presenter_; }
    FrameFigures& figures() { return *figures_; }

private:
    WindowStack() = default;
    std::unique_ptr<Window> window_;
    std::unique_ptr<GlRenderer> renderer_;
    std::unique_ptr<ImGuiLayer> ui_;
    std::unique_ptr<FramePresenter> presenter_;
    std::unique_ptr<FrameFigures> figures_;
    WindowExtent openedSize_;  // the windowed size it opened with
};

// The preference keys of the remembered window size.
inline constexpr const char* kWindowWidthKey = "WindowWidth";
inline constexpr const char* kWindowHeightKey = "WindowHeight";

inline constexpr const char* kUiFontName = "DejaVuSans.ttf";
// The text font: the assets' copy, else the build's copy; empty when there is neither.
std::string UiFontFile();

// The one line printed when no window can be opened.
std::string NoWindowMessage(const std::string& reason);

}  // namespace kv
