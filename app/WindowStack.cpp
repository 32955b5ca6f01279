#include "app/WindowStack.h"

#include <cstdio>

#include "game/Atlas.h"
#include "game/ContentFiles.h"
#include "platform/HeapWarmUp.h"
#include "platform/Log.h"

namespace kv {

std::string NoWindowMessage(const std::string& reason) {
    return "kavelt: cannot open a window: " + reason +
           "; use --headless to run without a display, or start it under xvfb-run";
}

std::unique_ptr<WindowStack> WindowStack::Open(const CommandLine& cl) {
    auto refuse = [](const std::string& reason) {
        std::fprintf(stderr, "%s\n", NoWindowMessage(reason).c_str());
        return nullptr;
    };
    std::unique_ptr<WindowStack> s(new WindowStack());
    std::string reason;
    WindowOptions options;
    options.vsync = !cl.screenshot;  // screenshot runs go as fast as they can
    s->window_ = Window::Open(options, reason);
    if (!s->window_) return refuse(reason);
    s->renderer_ = std::make_unique<GlRenderer>(s->window_->ShaderVersion());
    if (!s->renderer_->Init(reason)) return refuse("the GL driver cannot run the renderer (" + reason + ")");
    s->ui_ = std::make_unique<ImGuiLayer>(*s->window_);
    if (!s->ui_->Init(reason)) Log::Warning(reason + "; no text will be drawn");
    GlRenderer& renderer = *s->renderer_;
    s->ui_->textureLookup = [&renderer](const std::string& name) { return renderer.TextureHandle(name); };
    s->presenter_ = std::make_unique<FramePresenter>(*s->window_);
    if (cl.screenshot) {
        s->presenter_->screenshotPath = *cl.screenshot;
        s->presenter_->screenshotFrame = cl.frames;
    }
    s->figures_ = std::make_unique<FrameFigures>(renderer);
    Log::Info("Kavelt window: " + s->window_->Description());

    BlockContent blocks;
    if (auto err = LoadBlockContent(AssetsFolder() + "/blocks.json", blocks)) Log::Error(err->text);
    RegisterBlockAtlas(blocks);
    // On the GPU before the first frame, which already streams the world in.
    renderer.TextureHandle("atlas");
    // What the first frame would otherwise pay for once: faulting in the memory it fills, and the
    // first swaps of a new window, which set up its buffers with the display server (up to 20 ms
    // more than a later swap). The cleared picture is shown.
    WarmUpHeap(64u << 20);
    for (int i = 0; i < 2; ++i) s->window_->SwapBuffers();
    return s;
}

}  // namespace kv
