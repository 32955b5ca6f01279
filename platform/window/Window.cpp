/*
 * Owns the SDL window and its OpenGL context, and turns SDL's events into Input state. Open plans
 * a box for the display, tries OpenGL ES and then desktop OpenGL, and settles the size before full
 * screen is applied. After that SampleInput drives each frame: it applies a pending full screen
 * toggle and capture request, drains the event queue through the handler table, and feeds the
 * summed pointer motion as axes. RefreshSize keeps Screen and pixelRatio_ in step with the window,
 * and the pointer handlers rely on both to convert positions to pixels counted from the bottom
 * left.
 */
#include "platform/window/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/Camera.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/MouseCapture.h"
#include "platform/Rendering.h"
#include "platform/Time.h"
#include "platform/window/NativeWindow.h"
#include "platform/ui/TextEntry.h"

namespace kv {
namespace {

DisplayArea QueryDisplay(int index) {
    DisplayArea d;
    SDL_Rect r;
    if (SDL_GetDisplayBounds(index, &r) == 0) d.bounds = {r.x, r.y, r.w, r.h};
    // A failed or empty answer falls back to the default window size at the origin, so planning
    // has a real area to work with; the usable area in turn falls back to these bounds.
    if (d.bounds.width <= 0 || d.bounds.height <= 0) d.bounds = {0, 0, kDefaultWindow.width, kDefaultWindow.height};
    d.usable = SDL_GetDisplayUsableBounds(index, &r) == 0 && r.w > 0 && r.h > 0 ? WindowBox{r.x, r.y, r.w, r.h} : d.bounds;
    // The DPI counts the display mode's pixels, which on a high-DPI display are more than its points.
    float ddpi = 0, hdpi = 0, vdpi = 0;
    SDL_DisplayMode mode;
    // The diagonal keeps its initial value unless both densities are plausible. For example,
    // 1920x1080 at 96 DPI is 20 by 11.25 inches, a diagonal of about 22.9.
    if (SDL_GetDisplayDPI(index, &ddpi, &hdpi, &vdpi) == 0 && hdpi > 1 && vdpi > 1 &&
        SDL_GetDesktopDisplayMode(index, &mode) == 0)
        d.diagonalInches = static_cast<float>(std::hypot(mode.w / hdpi, mode.h / vdpi));
    return d;
}

// One attempt at a window with a context of the given kind; both stay null on failure.
bool TryCreate(const WindowOptions& o, const WindowBox& box, bool gles, SDL_Window*& window, SDL_GLContext& context) {
    // GL attributes persist between calls and are read when the window is created, so each attempt
    // starts from SDL's defaults and sets its own before SDL_CreateWindow.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    if (GraphicsSettings::antiAliasing > 0) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, GraphicsSettings::antiAliasing);
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | (o.resizable ? SDL_WINDOW_RESIZABLE : 0);
    window = SDL_CreateWindow(o.title.c_str(), box.x, box.y, box.width, box.height, flags);
    if (!window) return false;
    context = SDL_GL_CreateContext(window);
    if (!context) {
        // The window was made for this kind of context, so it goes too, and the next attempt
        // creates a fresh one.
        SDL_DestroyWindow(window);
        window = nullptr;
        return false;
    }
    return true;
}

std::string Describe(const WindowBox& b) {
    return std::to_string(b.width) + "x" + std::to_string(b.height) + " at " + std::to_string(b.x) + "," +
           std::to_string(b.y);
}

}  // namespace

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string& error) {
    // Without a display SDL would fall back to its invisible offscreen driver (and print the
    // display servers' complaints): that driver is used only when asked for by SDL_VIDEODRIVER.
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    // A variable that is set but empty counts as not asking for a driver.
    const bool explicitDriver = requested && *requested;
    if (!explicitDriver && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        error = "no display (DISPLAY is not set)";
        return nullptr;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display (") + SDL_GetError() + ")";
        return nullptr;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    // SDL can still settle on an invisible driver by itself, for instance when DISPLAY is set but
    // no server answers. The message is built before SDL_Quit because the driver's name belongs to
    // SDL.
    if (!explicitDriver && driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        error = "no display (only SDL's " + std::string(driver) + " driver is available)";
        SDL_Quit();
        return nullptr;
    }
    std::unique_ptr<Window> w(new Window());
    const DisplayArea display = QueryDisplay(0);
    const WindowBox box = PlanWindow(display, {}, options.size, options.storedSize);
    SDL_GLContext context = nullptr;
    if (!TryCreate(options, box, true, w->window_, context)) {
        // Copied now because the second attempt can overwrite SDL's error text, and the final
        // message reports both.
        std::string esError = SDL_GetError();
        w->gles_ = false;
        if (!TryCreate(options, box, false, w->window_, context)) {
            error = "no OpenGL ES 3.0 or OpenGL 3.3 context (" + esError + "; " + SDL_GetError() + ")";
            SDL_Quit();
            return nullptr;
        }
    }
    w->context_ = context;
    SDL_GL_MakeCurrent(w->window_, context);
    // A size asked for below the usual smallest is still a size the window may have.
    WindowExtent smallest = SmallestWindow(display);
    // The minimum is lowered per axis: if the usual smallest were 640x360, a request for 500x400
    // would give 500x360.
    if (options.size)
        smallest = {std::min(smallest.width, options.size->width), std::min(smallest.height, options.size->height)};
    SDL_SetWindowMinimumSize(w->window_, smallest.width, smallest.height);
    // An explicitly requested size is kept as it is, without the correction for the frame.
    if (!options.size && !IsPhoneSized(display)) w->FitToFrame(options);
    Time::vSync = options.vsync;
    // The swap interval applies to the current context, so this has to follow SDL_GL_MakeCurrent.
    if (SDL_GL_SetSwapInterval(options.vsync ? 1 : 0) != 0 && options.vsync)
        Log::Info("Vertical sync is not available: " + std::string(SDL_GetError()));
    // Runs while the window is still windowed, so windowedSize_ is recorded before full screen can
    // take over.
    w->RefreshSize();
    if (options.fullscreen) w->SetFullscreen(true);
    w->description_ = std::string(w->gles_ ? "OpenGL ES 3.0" : "OpenGL 3.3 core") + " on " +
                      (driver ? driver : "unknown video driver") + ", " + Describe(w->Box()) + " on a " +
                      std::to_string(display.bounds.width) + "x" + std::to_string(display.bounds.height) + " display" +
                      (w->Fullscreen() ? ", full screen" : "");
    w->pads_.Start();
    current_ = w.get();
    return w;
}

// Once the window system has framed the window, the frame counts too: the title bar must not
// be pushed off the usable area.
void Window::FitToFrame(const WindowOptions& options) {
    // The frame's measurements may arrive as window system events, so the queue is pumped before
    // asking for them.
    SDL_PumpEvents();
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) return;
    // Without a frame the box planned in Open still holds.
    if (top + left + bottom + right <= 0) return;
    const WindowBox box = PlanWindow(Display(), {top, left, bottom, right}, std::nullopt, options.storedSize);
    SDL_SetWindowSize(window_, box.width, box.height);
    SDL_SetWindowPosition(window_, box.x, box.y);
}

WindowBox Window::Box() const {
    WindowBox b;
    SDL_GetWindowPosition(window_, &b.x, &b.y);
    SDL_GetWindowSize(window_, &b.width, &b.height);
    return b;
}

DisplayArea Window::Display() const {
    const int index = SDL_GetWindowDisplayIndex(window_);
    // SDL gives a negative index when it cannot tell the display; the first one stands in.
    return QueryDisplay(index >= 0 ? index : 0);
}

bool Window::Fullscreen() const {
    // There are two kinds of full screen: the one SDL knows about, and a borderless window that
    // SetFullscreen has stretched over the display, which SDL counts as an ordinary window.
    return coveringDisplay_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Window::SetFullscreen(bool on) {
    if (on == Fullscreen()) return;
    if (!on && coveringDisplay_) {
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowSize(window_, windowedBox_.width, windowedBox_.height);
        SDL_SetWindowPosition(window_, windowedBox_.x, windowedBox_.y);
        // Cleared before RefreshSize below, which records windowedSize_ only when Fullscreen() is
        // false.
        coveringDisplay_ = false;
    } else {
        // Saved before the switch because it serves twice: as the size to compare with the
        // server's answer, and as the box to restore when a covering window goes back.
        if (on) windowedBox_ = Box();
        if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
            Log::Warning(std::string("Full screen is not available: ") + SDL_GetError());
            return;
        }
        // Full screen is the window manager's to grant; an X server without one leaves the
        // window as it was (SDL waited for it). The window then covers the display itself.
        const std::optional<WindowExtent> native = on ? NativeWindowSize(window_) : std::nullopt;
        // An unchanged size means the request had no effect: a 1280x720 window that the server
        // still reports as 1280x720 is made to cover the display by hand.
        if (native && native->width == windowedBox_.width && native->height == windowedBox_.height) {
            const WindowBox display = Display().bounds;
            // SDL must leave its own full screen state first, or it would treat the size and
            // position set below as those of a full screen window.
            SDL_SetWindowFullscreen(window_, 0);
            SDL_SetWindowBordered(window_, SDL_FALSE);
            SDL_SetWindowPosition(window_, display.x, display.y);
            SDL_SetWindowSize(window_, display.width, display.height);
            // Set before RefreshSize, so the display's size is not stored as windowedSize_.
            coveringDisplay_ = true;
        }
    }
    RefreshSize();
    Log::Info(on ? "Full screen, " + Describe(Box()) : "Windowed, " + Describe(Box()));
}

void Window::RefreshSize() {
    int width = 0, height = 0, points = 0, pointsHigh = 0;
    SDL_GL_GetDrawableSize(window_, &width, &height);
    SDL_GetWindowSize(window_, &points, &pointsHigh);
    // An empty drawable leaves the last good size in Screen.
    if (width > 0 && height > 0) {
        Screen::width = width;
        Screen::height = height;
    }
    // Pixels per window point: a drawable 2560 wide in a window of 1280 points gives 2.
    if (points > 0) pixelRatio_ = static_cast<float>(width) / static_cast<float>(points);
    // Sizes imposed by full screen or maximizing are left out, so windowedSize_ stays the size of
    // the plain window.
    if (!Fullscreen() && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) && points > 0 && pointsHigh > 0)
        windowedSize_ = {points, pointsHigh};
}

glm::vec2 Window::ToPixels(float x, float y) const { return PointToPixel(x, y, pixelRatio_, Screen::height); }

Window::~Window() {
    if (current_ == this) current_ = nullptr;
    // Order matters here: pads close while SDL is still running, the context goes before its
    // window, and SDL_Quit comes last.
    pads_.Stop();
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

void Window::SwapBuffers() { SDL_GL_SwapWindow(window_); }

// ---- events: one small handler per kind, found through a table ------------------------------

void Window::OnQuitEvent(const SDL_Event&) {
    // Only asks the runtime to quit; with no current runtime the event has no effect.
    if (Runtime* rt = Runtime::CurrentOrNull()) rt->Quit();
}

void Window::OnWindowEvent(const SDL_Event& e) {
    switch (e.window.event) {
        // SDL sends this for sizes set by the program as well as by the user, so both paths
        // refresh Screen.
        case SDL_WINDOWEVENT_SIZE_CHANGED: RefreshSize(); break;
        case SDL_WINDOWEVENT_CLOSE: OnQuitEvent(e); break;
        // Keys released while another window has the keyboard never send their key-up.
        case SDL_WINDOWEVENT_FOCUS_LOST:
            Input::ReleaseAllKeys();
            MouseCapture::Request(false);  // give the cursor back to the desktop
            break;
        default: break;
    }
}

void Window::OnKey(const SDL_Event& e) {
    // This is the keycode, which follows the keyboard layout, not the physical scancode. Repeats
    // are dropped below, so holding a key feeds one key down.
    const int key = static_cast<int>(e.key.keysym.sym);
    if (e.type == SDL_KEYUP)
        Input::FeedKeyUp(key);
    else if (!e.key.repeat)
        Input::FeedKeyDown(key);
}

// The text waits in TextEntry until UiSystem::SampleInput takes it for the focused field.
void Window::OnTextInput(const SDL_Event& e) { TextEntry::Feed(e.text.text); }

void Window::OnMouseMotion(const SDL_Event& e) {
    // SDL also reports touches as mouse events. The finger handlers already deliver them, so
    // taking these too would count a touch twice.
    if (e.motion.which == SDL_TOUCH_MOUSEID) return;
    if (captured_) {
        Input::FeedPointerPosition(ScreenCentre());
        // SDL's y grows downwards, so it is negated: a motion of (4, -3) adds (4, 3). Motions add
        // up over the events of one sample.
        mouseMotion_ += glm::vec2(e.motion.xrel, -e.motion.yrel);
        return;
    }
    Input::FeedPointerPosition(ToPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
    // With the cursor free, motion reaches the axes only during a drag, so merely crossing the
    // window does not turn the view.
    if (buttonsHeld_ != 0) mouseMotion_ += glm::vec2(e.motion.xrel, -e.motion.yrel);
}

void Window::OnMouseButton(const SDL_Event& e) {
    if (e.button.which == SDL_TOUCH_MOUSEID) return;
    // Buttons count from 0 (left, right, middle) as the input layer numbers them.
    const int button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
    const glm::vec2 at =
        captured_ ? ScreenCentre() : ToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
    if (e.type == SDL_MOUSEBUTTONDOWN) {
        // One bit per button: left and right together make 3, and releasing left leaves 2, so the
        // drag goes on until the mask is 0.
        buttonsHeld_ |= 1 << button;
        Input::FeedPointerDown(button, at);
    } else {
        buttonsHeld_ &= ~(1 << button);
        Input::FeedPointerUp(button, at);
    }
}

glm::vec2 Window::ScreenCentre() {
    // Halves are whole pixels: a width of 1281 gives 640.
    return {static_cast<float>(Screen::width / 2), static_cast<float>(Screen::height / 2)};
}

// Follows the capture request: relative mouse mode hides the cursor and keeps it in the window.
void Window::ApplyMouseCapture() {
    const bool wanted = MouseCapture::Captured();
    // The mode is switched only when the request differs from what is in force.
    if (wanted == captured_) return;
    if (SDL_SetRelativeMouseMode(wanted ? SDL_TRUE : SDL_FALSE) != 0 && wanted) {
        Log::Warning(std::string("The mouse cannot be captured: ") + SDL_GetError());
        // Withdrawing the request keeps the failed switch and its warning from repeating on each
        // sample.
        MouseCapture::Request(false);
        return;
    }
    captured_ = wanted;
    if (captured_) {
        // The pointer moves to the centre at once, without waiting for the first motion event.
        Input::FeedPointerPosition(ScreenCentre());
    } else {
        // The warp takes window points, not pixels: with a width of 2560 and a ratio of 2, 1280
        // becomes 640. A ratio of 0 is replaced by 1 to avoid dividing by it.
        const float points = pixelRatio_ > 0 ? pixelRatio_ : 1;
        SDL_WarpMouseInWindow(window_, static_cast<int>(static_cast<float>(Screen::width / 2) / points),
                              static_cast<int>(static_cast<float>(Screen::height / 2) / points));
    }
}

glm::vec2 Window::FingerPoint(const SDL_Event& e) const {
    // SDL gives finger positions as fractions from the top left: (0.25, 0.25) on a 1280x720 screen
    // becomes (320, 540).
    return {e.tfinger.x * static_cast<float>(Screen::width), (1 - e.tfinger.y) * static_cast<float>(Screen::height)};
}

// The first finger down acts as pointer 0; further fingers are touches of their own.
void Window::OnFingerDown(const SDL_Event& e) {
    const glm::vec2 at = FingerPoint(e);
    // If the primary finger lifts while others stay down, those remain touches, and the next
    // finger to land becomes pointer 0.
    if (!primaryFinger_) {
        primaryFinger_ = e.tfinger.fingerId;
        Input::FeedPointerDown(0, at);
    } else {
        // Ids count upwards instead of reusing SDL's finger id, so a new touch does not inherit an
        // earlier one's id.
        fingers_[e.tfinger.fingerId] = nextTouchId_;
        Input::FeedTouchDown(nextTouchId_++, at);
    }
}

void Window::OnFingerUp(const SDL_Event& e) {
    const glm::vec2 at = FingerPoint(e);
    // An empty primaryFinger_ equals no id, and a finger found in neither place is ignored.
    if (primaryFinger_ == e.tfinger.fingerId) {
        primaryFinger_.reset();
        Input::FeedPointerUp(0, at);
    } else if (auto other = fingers_.find(e.tfinger.fingerId); other != fingers_.end()) {
        Input::FeedTouchUp(other->second, at);
        fingers_.erase(other);
    }
}

void Window::OnFingerMotion(const SDL_Event& e) {
    const glm::vec2 at = FingerPoint(e);
    if (primaryFinger_ == e.tfinger.fingerId) {
        Input::FeedPointerPosition(at);
        // The primary finger also drives the mouse axes. Its deltas are fractions of the window,
        // so 0.01 across 1280 pixels adds 12.8.
        mouseMotion_ += glm::vec2(e.tfinger.dx * static_cast<float>(Screen::width),
                                  -e.tfinger.dy * static_cast<float>(Screen::height));
    } else if (auto other = fingers_.find(e.tfinger.fingerId); other != fingers_.end()) {
        Input::FeedTouchMove(other->second, at);
    }
}

void Window::HandleEvent(const SDL_Event& e) {
    using Handler = void (Window::*)(const SDL_Event&);
    // Built once, on the first event. Types that are not listed go to the pads, which ignore what
    // is not theirs.
    static const std::unordered_map<Uint32, Handler> handlers = {
        {SDL_QUIT, &Window::OnQuitEvent},
        {SDL_WINDOWEVENT, &Window::OnWindowEvent},
        {SDL_KEYDOWN, &Window::OnKey},
        {SDL_KEYUP, &Window::OnKey},
        {SDL_TEXTINPUT, &Window::OnTextInput},
        {SDL_MOUSEMOTION, &Window::OnMouseMotion},
        {SDL_MOUSEBUTTONDOWN, &Window::OnMouseButton},
        {SDL_MOUSEBUTTONUP, &Window::OnMouseButton},
        {SDL_FINGERDOWN, &Window::OnFingerDown},
        {SDL_FINGERUP, &Window::OnFingerUp},
        {SDL_FINGERMOTION, &Window::OnFingerMotion},
    };
    if (auto it = handlers.find(e.type); it != handlers.end())
        (this->*(it->second))(e);
    else
        pads_.Handle(e);
}

// Keys go to Input as they change; Input turns the held ones into the movement axes, the same
// way for a keyboard and an input script.
void Window::SampleInput() {
    // F11 as the last sample saw it: from the keyboard or from an input script alike.
    if (Input::KeyPressed(SDLK_F11)) SetFullscreen(!Fullscreen());
    // Motion starts from zero for each sample, and capture is settled before polling so that the
    // handlers see the mode now in force.
    mouseMotion_ = glm::vec2(0);
    ApplyMouseCapture();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // Listeners get the raw event before the window acts on it, including types the window has
        // no handler for.
        for (auto& listener : eventListeners) listener(e);
        HandleEvent(e);
    }
    // Fed even when nothing moved, so the axes fall back to 0. UiSystem::SampleInput later feeds 0
    // over them while a primary press is held by the UI outside a look area.
    Input::FeedAxis("Mouse X", mouseMotion_.x * mouseAxisScale);
    Input::FeedAxis("Mouse Y", mouseMotion_.y * mouseAxisScale);
}

}  // namespace kv
