/*
 * Builds the JSON for the run report's window and UI elements from their state at the moment of
 * the call.
 */
#include "app/UiSection.h"

#include "platform/Camera.h"
#include "platform/ui/UiReport.h"
#include "platform/window/Window.h"

namespace kv {
namespace {

nlohmann::json Box(const WindowBox& b) {
    return {{"x", b.x}, {"y", b.y}, {"width", b.width}, {"height", b.height}};
}

nlohmann::json WindowFacts() {
    nlohmann::json w = {{"width", Screen::width}, {"height", Screen::height}};
    const Window* window = Window::Current();
    w["windowed"] = window != nullptr;
    // Without a window the keys below are absent, not null, so a reader has to test "windowed"
    // before using them.
    if (!window) return w;
    const WindowBox box = window->Box();
    const DisplayArea display = window->Display();
    w["pixelRatio"] = window->PixelRatio();
    w["fullscreen"] = window->Fullscreen();
    w["x"] = box.x;
    w["y"] = box.y;
    // Size of the same box as x and y, kept apart from the Screen size above.
    w["points"] = {{"width", box.width}, {"height", box.height}};
    w["display"] = Box(display.bounds);
    w["usable"] = Box(display.usable);
    w["gamepads"] = window->GamepadCount();
    return w;
}

}  // namespace

nlohmann::json UiSection() { return {{"window", WindowFacts()}, {"elements", DescribeShownUi()}}; }

}  // namespace kv
