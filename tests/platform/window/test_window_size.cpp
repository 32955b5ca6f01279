// Where a new window goes and how big it is: the display's usable area, the window's frame, a
// size asked for and the size remembered; phone-sized displays are filled; sizes on the command
// line; window points as input pixels on a high-DPI drawable.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/window/WindowSize.h"

namespace kv {
namespace {

DisplayArea Display(int w, int h, WindowBox usable = {}, float inches = 0) {
    DisplayArea d;
    d.bounds = {0, 0, w, h};
    d.usable = usable.width > 0 ? usable : d.bounds;
    d.diagonalInches = inches;
    return d;
}

bool Inside(const WindowBox& b, const WindowBox& area, const WindowFrame& f = {}) {
    return b.x - f.left >= area.x && b.y - f.top >= area.y && b.x + b.width + f.right <= area.x + area.width &&
           b.y + b.height + f.bottom <= area.y + area.height;
}

TEST(WindowPlan, FitsEveryDisplayAndFillsPhoneSizedOnes) {
    struct Case {
        const char* what;
        DisplayArea display;
        WindowFrame frame;
        std::optional<WindowExtent> stored;
        WindowBox expected;
    };
    const std::vector<Case> cases = {
        // The reported fault: 1280x720 centred on 800x480 sat at -240,-120.
        {"a small display is filled", Display(800, 480), {}, {}, {0, 0, 800, 480}},
        {"a phone by its size in inches", Display(2400, 1080, {}, 6.4f), {}, {}, {0, 0, 2400, 1080}},
        {"the default fits exactly", Display(1280, 720), {}, {}, {0, 0, 1280, 720}},
        {"centred on a desktop", Display(1920, 1080), {}, {}, {320, 180, 1280, 720}},
        {"a wide display", Display(2400, 1080), {}, {}, {560, 180, 1280, 720}},
        {"two thirds of a tall display", Display(3840, 2160), {}, {}, {640, 360, 2560, 1440}},
        // A panel of 40 at the top and a title bar of 30: shrunk, shape kept, inside the usable area.
        {"panels and a title bar", Display(1280, 720, {0, 40, 1280, 680}), {30, 0, 0, 0}, {},
         {62, 70, 1155, 650}},
        {"the remembered size", Display(1920, 1080), {}, WindowExtent{1000, 600}, {460, 240, 1000, 600}},
        {"a remembered size larger than the display shrinks", Display(1280, 720), {}, WindowExtent{1920, 1080},
         {0, 0, 1280, 720}},
        {"a remembered size below the smallest grows", Display(1920, 1080), {}, WindowExtent{100, 50},
         {640, 360, 640, 360}},
    };
    for (const Case& c : cases) {
        const WindowBox b = PlanWindow(c.display, c.frame, std::nullopt, c.stored);
        EXPECT_EQ(b, c.expected) << c.what << ": " << b.x << "," << b.y << " " << b.width << "x" << b.height;
        EXPECT_TRUE(Inside(b, c.display.usable, c.frame)) << c.what;
    }
}

TEST(WindowPlan, ASizeAskedForIsGivenAsAsked) {
    EXPECT_EQ(PlanWindow(Display(1920, 1080), {}, WindowExtent{800, 600}, WindowExtent{1000, 600}),
              (WindowBox{560, 240, 800, 600}));
    // Larger than the display: its top left corner stays reachable.
    EXPECT_EQ(PlanWindow(Display(800, 480), {20, 2, 2, 2}, WindowExtent{1280, 720}, std::nullopt),
              (WindowBox{2, 20, 1280, 720}));
    // Even on a phone-sized display.
    EXPECT_EQ(PlanWindow(Display(800, 480), {}, WindowExtent{320, 180}, std::nullopt), (WindowBox{240, 150, 320, 180}));
}

TEST(WindowPlan, PhoneSizedDisplays) {
    EXPECT_TRUE(IsPhoneSized(Display(800, 480)));
    EXPECT_TRUE(IsPhoneSized(Display(480, 800)));      // portrait
    EXPECT_TRUE(IsPhoneSized(Display(1024, 600)));
    EXPECT_FALSE(IsPhoneSized(Display(1280, 720)));
    EXPECT_FALSE(IsPhoneSized(Display(2400, 1080)));   // pixels alone do not make a phone
    EXPECT_TRUE(IsPhoneSized(Display(2400, 1080, {}, 6.7f)));
    EXPECT_FALSE(IsPhoneSized(Display(2400, 1080, {}, 27)));
}

TEST(WindowPlan, TheSmallestWindowIsLessOnlyOnASmallerDisplay) {
    EXPECT_EQ(SmallestWindow(Display(1920, 1080)), (WindowExtent{640, 360}));
    EXPECT_EQ(SmallestWindow(Display(480, 320)), (WindowExtent{480, 320}));
}

TEST(WindowExtentText, ParsesWidthByHeight) {
    struct Case {
        const char* text;
        std::optional<WindowExtent> expected;
    };
    const std::vector<Case> cases = {
        {"1280x720", WindowExtent{1280, 720}}, {"800X480", WindowExtent{800, 480}}, {"1x1", WindowExtent{1, 1}},
        {"16384x16384", WindowExtent{16384, 16384}},
        {"", std::nullopt}, {"x", std::nullopt}, {"1280", std::nullopt}, {"1280x", std::nullopt},
        {"x720", std::nullopt}, {"0x720", std::nullopt}, {"1280x0", std::nullopt}, {"-1x720", std::nullopt},
        {"16385x720", std::nullopt}, {"1280x720x3", std::nullopt}, {" 1280x720", std::nullopt},
        {"1280.5x720", std::nullopt}, {"99999999999x1", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseWindowExtent(c.text), c.expected) << '"' << c.text << '"';
}

TEST(WindowPoints, BecomeDrawablePixelsFromTheBottomLeft) {
    EXPECT_EQ(PointToPixel(0, 0, 1, 720), glm::vec2(0, 720));
    EXPECT_EQ(PointToPixel(100, 20, 1, 720), glm::vec2(100, 700));
    // A 640x360 window on a drawable twice as dense: the point (100, 20) is pixel (200, 680).
    EXPECT_EQ(PointToPixel(100, 20, 2, 720), glm::vec2(200, 680));
    EXPECT_EQ(PointToPixel(640, 360, 2, 720), glm::vec2(1280, 0));
}

}  // namespace
}  // namespace kv
