#pragma once
// Immediate-mode labels and boxes for the OnGuiPass hook. Each call records an item for this
// frame; the UI layer draws them with Dear ImGui after the pass, and headless runs keep them as
// data. Rectangles are in pixels with (0, 0) at the top left of the screen.
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace kv {

enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

struct GuiRect {
    float x = 0, y = 0, width = 0, height = 0;
};

struct GuiStyle {
    TextAnchor alignment = TextAnchor::UpperLeft;
    int fontSize = 13;
    glm::vec4 textColor{1, 1, 1, 1};
};

struct GuiItem {
    enum class Kind { Label, Box, Fill } kind = Kind::Label;
    GuiRect rect;
    std::string text;
    GuiStyle style;
    glm::vec4 color{1, 1, 1, 1};  // Fill
    std::string texture;          // Fill: empty for a plain colour
    float rounding = 4;           // Fill: corner radius in pixels
};

class Gui {
public:
    static void Label(const GuiRect& rect, const std::string& text, const GuiStyle& style = {});
    // A dark translucent panel with its text at the upper centre.
    static void Box(const GuiRect& rect, const std::string& text = {}, const GuiStyle& style = {});

    // A rectangle of colour, or of a named texture tinted by the colour (retained UI images).
    static void Fill(const GuiRect& rect, const glm::vec4& color, const std::string& texture = {},
                     float rounding = 4);

    static const std::vector<GuiItem>& Items();  // recorded in this frame
    static void BeginFrame();                    // drops what this frame recorded so far
};

}  // namespace kv
