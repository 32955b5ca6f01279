#pragma once
// Everything a run in a window needs beside the scene: the window with its GL context, the
// renderer with the block atlas, the UI layer, the frame presenter and the frame figures. The
// viewer and the game in a window share it.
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
};

// The one line printed when no window can be opened.
std::string NoWindowMessage(const std::string& reason);

}  // namespace kv
