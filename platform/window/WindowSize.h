#pragma once
// Where a new window goes and how big it is, from what the display offers. Pure, so the rules are
// tested without a display. Sizes are the window system's units (points): on a high-DPI display
// the drawable has more pixels than the window has points.
#include <optional>
#include <string>

#include <glm/glm.hpp>

namespace kv {

struct WindowBox {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const WindowBox&) const = default;
};

struct WindowExtent {
    int width = 0, height = 0;
    bool operator==(const WindowExtent&) const = default;
};

struct DisplayArea {
    WindowBox bounds;         // the whole display
    WindowBox usable;         // without the desktop's panels and docks
    float diagonalInches = 0;  // 0: not known
};

// The window system's frame round a window (title bar, borders), 0 where there is none.
struct WindowFrame {
    int top = 0, left = 0, bottom = 0, right = 0;
};

constexpr WindowExtent kDefaultWindow{1280, 720};
constexpr WindowExtent kSmallestWindow{640, 360};

// A phone or a small tablet: the window takes the whole display.
bool IsPhoneSized(const DisplayArea& display);

// The window's box, frame excluded:
// - a size asked for (--window) is given as asked, centred in the usable area where it fits;
// - on a phone-sized display, the whole usable area;
// - else the stored size, or the default (720 points high or two thirds of the usable height,
//   whichever is more, at 16:9), shrunk with its shape kept until it and its frame fit the
//   usable area, and centred there.
WindowBox PlanWindow(const DisplayArea& display, const WindowFrame& frame, std::optional<WindowExtent> requested,
                     std::optional<WindowExtent> stored);

// The smallest size a user may drag the window to: kSmallestWindow, or less on a smaller display.
WindowExtent SmallestWindow(const DisplayArea& display);

// A window point (SDL's mouse coordinates, from the top left) as Input's pixel (from the bottom
// left of the drawable, which has pixelRatio pixels per point).
glm::vec2 PointToPixel(float x, float y, float pixelRatio, int drawableHeight);

// "WIDTHxHEIGHT" with both from 1 to 16384; nothing when it is not that.
std::optional<WindowExtent> ParseWindowExtent(const std::string& text);

}  // namespace kv
