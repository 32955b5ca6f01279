/*
 * Asks the X server itself for a window's size, giving none for a null window or a driver other
 * than X11.
 */
#include "platform/window/NativeWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

namespace kv {

std::optional<WindowExtent> NativeWindowSize(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL checks this version before filling the struct, so it must be set first.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
    XSync(info.info.x11.display, False);
    XWindowAttributes a;
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &a)) return std::nullopt;
    return WindowExtent{a.width, a.height};
#else
    (void)window;
    return std::nullopt;
#endif
}

}  // namespace kv
