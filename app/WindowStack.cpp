#include "app/WindowStack.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "game/Atlas.h"
#include "game/ContentFiles.h"
#include "platform/HeapWarmUp.h"
#include "platform/Log.h"
#include "platform/Prefs.h"

namespace kv {

std::string NoWindowMessage(const std::string& reason) {
    return "kavelt: cannot open a window: " + reason +
           "; use --headless to run without a display, or start it under xvfb-run";
}

namespace {
bool IsFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}
}  // namespace

std::string UiFontFile() {
    const std::string assets = AssetsFolder() + "/fonts/" + kUiFontName;
    if (IsFile(assets)) return assets;
    // A build tree's game (or one given other content files by KAVELT_ASSETS) uses the build's copy.
    const std::string built = std::string(KAVELT_BUILD_FONTS) + "/" + kUiFontName;
    return IsFile(built) ? built : std::string();
}

WindowStack::~WindowStack() {
    if (!window_) return;
    const WindowExtent now = window_->WindowedSize();
    if (now == openedSize_ || now.width <= 0 || now.height <= 0) return;
    Prefs::SetInt(kWindowWidthKey, now.width);
    Prefs::SetInt(kWindowHeightKey, now.height);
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
    if (cl.windowSize) options.size = WindowExtent{(*cl.windowSize)[0], (*cl.windowSize)[1]};
    const int storedWidth = Prefs::GetInt(kWindowWidthKey), storedHeight = Prefs::GetInt(kWindowHeightKey);
    if (storedWidth > 0 && storedHeight > 0) options.storedSize = WindowExtent{storedWidth, storedHeight};
    options.fullscreen = cl.fullscreen;
    s->window_ = Window::Open(options, reason);
    if (!s->window_) return refuse(reason);
    s->openedSize_ = s->window_->WindowedSize();
    s->renderer_ = std::make_unique<GlRenderer>(s->window_->ShaderVersion());
    if (!s->renderer_->Init(reason)) return refuse("the GL driver cannot run the renderer (" + reason + ")");
    s->ui_ = std::make_unique<ImGuiLayer>(*s->window_);
    const std::string font = UiFontFile();
    if (font.empty())
        Log::Warning(std::string("The font ") + kUiFontName + " is in neither " + AssetsFolder() + "/fonts nor " +
                     KAVELT_BUILD_FONTS + "; text is drawn in the UI library's small built-in font");
    else
        Log::Info("Text font: " + font);
    if (!s->ui_->Init(font, reason)) Log::Warning(reason + "; no text will be drawn");
    GlRenderer& renderer = *s->renderer_;
    s->ui_->textureLookup = [&renderer](const std::string& name) { return renderer.TextureHandle(name); };
    s->presenter_ = std::make_unique<FramePresenter>(*s->window_);
    if (cl.screenshot) {
        s->presenter_->screenshotPath = *cl.screenshot;
        s->presenter_->screenshotFrame = cl.frames;
    }
    s->figures_ = std::make_unique<FrameFigures>(renderer);
    s->figures_->ui = s->ui_.get();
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
