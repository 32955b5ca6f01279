/*
 * Works out where a new window goes and how big it is, and converts mouse points and size text
 * into the forms the rest of the platform code uses. PlanWindow takes the first case that applies:
 * a requested size, a phone-sized display, then a stored or default size that is shrunk, raised to
 * a minimum and centred. No state is kept, so results depend on the arguments alone.
 */
#include "platform/window/WindowSize.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kv {
namespace {

constexpr float kPhoneDiagonalInches = 7.5f;
constexpr int kPhoneShortSide = 600;  // points: a landscape phone or a small netbook-like screen
constexpr int kLargestSide = 16384;

WindowExtent DefaultFor(const WindowBox& usable) {
    // Multiplying before dividing keeps the integer result close: a usable height of 1400 gives
    // 933, and then a width of 1658.
    const int height = std::max(kDefaultWindow.height, usable.height * 2 / 3);
    return {height * 16 / 9, height};
}

WindowExtent Shrunk(WindowExtent want, int roomWidth, int roomHeight) {
    // A frame wider or taller than the usable area makes the room zero or negative; at least 1
    // keeps the scale positive.
    roomWidth = std::max(1, roomWidth), roomHeight = std::max(1, roomHeight);
    if (want.width <= roomWidth && want.height <= roomHeight) return want;
    // The tighter side sets the scale for both, so the shape is kept: 1920x1080 in a room of
    // 960x1000 scales by 0.5 to 960x540.
    const double scale = std::min(static_cast<double>(roomWidth) / want.width, static_cast<double>(roomHeight) / want.height);
    return {std::max(1, static_cast<int>(std::floor(want.width * scale))),
            std::max(1, static_cast<int>(std::floor(want.height * scale)))};
}

// Centred in the usable area with its frame; where it is larger, its frame's top left corner
// sits at the area's top left corner, so the title bar stays reachable.
WindowBox Centred(const WindowBox& usable, const WindowFrame& f, WindowExtent size) {
    const int outerWidth = size.width + f.left + f.right, outerHeight = size.height + f.top + f.bottom;
    // The returned box excludes the frame, so the left border is added after the outer box is
    // placed.
    const int x = usable.x + std::max(0, (usable.width - outerWidth) / 2) + f.left;
    const int y = usable.y + std::max(0, (usable.height - outerHeight) / 2) + f.top;
    return {x, y, size.width, size.height};
}

}  // namespace

bool IsPhoneSized(const DisplayArea& d) {
    // An unknown diagonal (0) leaves the decision to the short side, which can also make a display
    // with a larger known diagonal count as a phone.
    if (d.diagonalInches > 0 && d.diagonalInches <= kPhoneDiagonalInches) return true;
    return std::min(d.bounds.width, d.bounds.height) <= kPhoneShortSide;
}

WindowBox PlanWindow(const DisplayArea& d, const WindowFrame& f, std::optional<WindowExtent> requested,
                     std::optional<WindowExtent> stored) {
    const WindowBox& usable = d.usable.width > 0 && d.usable.height > 0 ? d.usable : d.bounds;
    // A requested size skips both the shrinking and the minimum below.
    if (requested) return Centred(usable, f, *requested);
    if (IsPhoneSized(d)) return usable;
    const WindowExtent want = stored && stored->width > 0 && stored->height > 0 ? *stored : DefaultFor(usable);
    const WindowExtent smallest = SmallestWindow(d);
    WindowExtent size = Shrunk(want, usable.width - f.left - f.right, usable.height - f.top - f.bottom);
    // A stored size far smaller than a usable window is not kept.
    size.width = std::max(size.width, std::min(smallest.width, usable.width - f.left - f.right));
    // Each side is raised on its own, so the shape may change: a stored 200x100 on a large display
    // becomes 640x360. The inner min keeps the raise within the room left by the frame.
    size.height = std::max(size.height, std::min(smallest.height, usable.height - f.top - f.bottom));
    return Centred(usable, f, size);
}

WindowExtent SmallestWindow(const DisplayArea& d) {
    const WindowBox& usable = d.usable.width > 0 && d.usable.height > 0 ? d.usable : d.bounds;
    return {std::max(1, std::min(kSmallestWindow.width, usable.width)),
            std::max(1, std::min(kSmallestWindow.height, usable.height))};
}

glm::vec2 PointToPixel(float x, float y, float pixelRatio, int drawableHeight) {
    // The y axis flips: at ratio 2 with a drawable 1440 high, point (100, 50) becomes pixel (200,
    // 1340).
    return {x * pixelRatio, static_cast<float>(drawableHeight) - y * pixelRatio};
}

std::optional<WindowExtent> ParseWindowExtent(const std::string& text) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return std::nullopt;
    WindowExtent e;
    auto number = [](const char* begin, const char* end, int& out) {
        // from_chars stops at the first character that is no digit, so the p == end test rejects
        // "1280x720x2" and trailing spaces. Overflow comes back in ec, and the range test rejects
        // negative numbers.
        auto [p, ec] = std::from_chars(begin, end, out);
        return ec == std::errc() && p == end && out >= 1 && out <= kLargestSide;
    };
    if (!number(text.data(), text.data() + x, e.width) || !number(text.data() + x + 1, text.data() + text.size(), e.height))
        return std::nullopt;
    return e;
}

}  // namespace kv
