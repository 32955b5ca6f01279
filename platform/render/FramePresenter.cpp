/*
 * Saves the finished framebuffer as PNG files when asked, then shows the frame. DrawUi counts the
 * frame, serves the queued requests, then the single screenshot that ends the run, and swaps last,
 * because the back buffer's contents can't be relied on after a swap.
 */
#include "platform/render/FramePresenter.h"

#include <GLES3/gl3.h>
#include <stb_image_write.h>

#include <utility>
#include <vector>

#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/window/Window.h"

namespace kv {

bool WriteFramebufferPng(const std::string& path, std::string& error) {
    const int w = Screen::width, h = Screen::height;
    if (w <= 0 || h <= 0) {
        error = "the screen has no pixels";
        return false;
    }
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h * 4);
    // An error left by earlier calls (the UI backend probes a desktop-only state) is not the read's.
    while (glGetError() != GL_NO_ERROR) {
    }
    // No padding between rows, to match the w * 4 bytes per row used below.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    if (glGetError() != GL_NO_ERROR) {
        error = "the framebuffer could not be read";
        return false;
    }
    // GL rows start at the bottom; PNG rows at the top. The picture is opaque.
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    // With h = 3, output row 0 is copied from GL row 2.
    std::vector<unsigned char> flipped(pixels.size());
    for (int y = 0; y < h; ++y)
        std::copy_n(&pixels[static_cast<std::size_t>(h - 1 - y) * row], row, &flipped[static_cast<std::size_t>(y) * row]);
    // Alpha is byte 3 of each pixel; blending can leave it below 255.
    for (std::size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    if (!stbi_write_png(path.c_str(), w, h, 4, flipped.data(), static_cast<int>(row))) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool FramePresenter::Write(const std::string& path) {
    std::string error;
    if (WriteFramebufferPng(path, error)) {
        Log::Info("Screenshot of frame " + std::to_string(framesPresented) + " written to " + path);
        return true;
    }
    Log::Error("Screenshot: " + error);
    return false;
}

void FramePresenter::DrawUi() {
    ++framesPresented;
    // The exchange empties the queue first, so each request is tried once, even if it fails.
    for (const std::string& path : std::exchange(requested_, {}))
        if (!Write(path)) screenshotFailed = true;
    // A frame number of 0 or less fires on the first frame. The written flag is set after a
    // failure too, so there is no second try.
    if (!screenshotPath.empty() && !screenshotWritten && framesPresented >= screenshotFrame) {
        if (!Write(screenshotPath)) screenshotFailed = true;
        screenshotWritten = true;
        if (Runtime* rt = Runtime::CurrentOrNull()) rt->Quit();
    }
    window_.SwapBuffers();
}

}  // namespace kv
