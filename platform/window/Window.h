#pragma once
// The game window and its GL context on SDL2: OpenGL ES 3.0 where it can be made, else desktop
// OpenGL 3.3 core. As a frame service it polls the window's events first thing in the input step:
// keys (down and up), mouse and touch go into Input, a resize updates Screen, closing the
// window quits. It follows MouseCapture: captured, the pointer stays at the screen centre and
// every mouse motion feeds the look axes.
//
// The window opens at a size that fits its display (WindowSize.h), can be resized, and F11
// switches full screen. Screen holds the drawable's pixels; on a high-DPI display those are more
// than the window's points, and pointer positions are turned into pixels here. Game controllers
// come and go through Gamepads.
#include <cstdint>
#include <map>
#include <optional>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/Runtime.h"
#include "platform/window/Gamepads.h"
#include "platform/window/WindowSize.h"

union SDL_Event;
struct SDL_Window;

namespace kv {

struct WindowOptions {
    std::string title = "Kavelt";
    std::optional<WindowExtent> size;        // asked for; none: one that fits the display
    std::optional<WindowExtent> storedSize;  // the size it had last time, if known
    bool fullscreen = false;
    bool vsync = true;
    bool resizable = true;
};

class Window final : public FrameService {
public:
    // Null, with the reason in error, when there is no display or no usable GL driver.
    static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window() override;

    void SampleInput() override;
    void SwapBuffers();

    // The shader language line that goes first in every shader of this context.
    const char* ShaderVersion() const { return gles_ ? "#version 300 es" : "#version 330 core"; }
    const std::string& Description() const { return description_; }
    SDL_Window* Handle() const { return window_; }
    void* Context() const { return context_; }

    // The window's box on the desktop in points (its frame excluded), the display it is on, and
    // the drawable's pixels per point.
    WindowBox Box() const;
    DisplayArea Display() const;
    float PixelRatio() const { return pixelRatio_; }
    bool Fullscreen() const;
    void SetFullscreen(bool on);
    // The size to remember: the window's last size while it was neither full screen nor maximised.
    WindowExtent WindowedSize() const { return windowedSize_; }
    int GamepadCount() const { return pads_.Count(); }

    // The window open now, if any (the run report describes it).
    static const Window* Current() { return current_; }

    // Each polled event goes to these before the window handles it (the UI layer).
    std::vector<std::function<void(const SDL_Event&)>> eventListeners;
    float mouseAxisScale = 0.1f;  // "Mouse X"/"Mouse Y" per pixel of motion

private:
    Window() = default;
    void HandleEvent(const SDL_Event& e);
    void OnQuitEvent(const SDL_Event& e);
    void OnWindowEvent(const SDL_Event& e);
    void OnKey(const SDL_Event& e);
    void OnTextInput(const SDL_Event& e);
    void OnMouseMotion(const SDL_Event& e);
    void OnMouseButton(const SDL_Event& e);
    void OnFingerDown(const SDL_Event& e);
    void OnFingerUp(const SDL_Event& e);
    void OnFingerMotion(const SDL_Event& e);
    glm::vec2 FingerPoint(const SDL_Event& e) const;
    void ApplyMouseCapture();
    void RefreshSize();
    void FitToFrame(const WindowOptions& options);
    glm::vec2 ToPixels(float x, float y) const;  // window points (top left) to Input's pixels
    static glm::vec2 ScreenCentre();

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool gles_ = true;
    std::string description_;
    glm::vec2 mouseMotion_{0};
    int buttonsHeld_ = 0;
    bool captured_ = false;  // relative mouse mode is on (MouseCapture)
    // The first finger down acts as pointer 0; further fingers are touches with small ids.
    std::optional<std::int64_t> primaryFinger_;
    std::map<std::int64_t, int> fingers_;
    int nextTouchId_ = 1;
    float pixelRatio_ = 1;
    WindowExtent windowedSize_;
    WindowBox windowedBox_;          // where the window was before it went full screen
    bool coveringDisplay_ = false;   // full screen by covering the display (no window manager)
    Gamepads pads_;
    static inline const Window* current_ = nullptr;
};

}  // namespace kv
