#pragma once
// What the window system itself says about a window, where SDL only knows what it asked for.
// Without a window manager, an X server leaves a window asked to go full screen as it was, while
// SDL already counts it at the display's size.
#include <optional>

#include "platform/window/WindowSize.h"

struct SDL_Window;

namespace kv {

// The window's size on an X server, after every request sent so far; none on other systems.
std::optional<WindowExtent> NativeWindowSize(SDL_Window* window);

}  // namespace kv
