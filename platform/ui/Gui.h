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

// What is drawn in black round text so it reads over any background: a soft shadow below and to
// the right, a full outline, or nothing.
enum class TextEdge { Shadow, Outline, None };

struct GuiStyle {
    TextAnchor alignment = TextAnchor::UpperLeft;
    int fontSize = 13;  // pixels: the font is rasterised at this size
    glm::vec4 textColor{1, 1, 1, 1};
    TextEdge edge = TextEdge::Shadow;
};

// The top left corner of text of this extent aligned in the rect, on whole pixels (crisp glyphs).
glm::vec2 PlaceText(const GuiRect& rect, const GuiStyle& style, glm::vec2 extent);
// The copies drawn in black under text of this pixel size for its edge: x and y offsets in
// pixels, and the share of the text's alpha each copy gets.
std::vector<glm::vec3> TextEdgeOffsets(const GuiStyle& style, float pixelSize);

struct GuiItem {
    enum class Kind { Label, Box, Fill } kind = Kind::Label;
    GuiRect rect;
    std::string text;
    GuiStyle style;
    glm::vec4 color{1, 1, 1, 1};  // Fill
    std::string texture;          // Fill: empty for a plain colour
    float rounding = 4;           // Fill: corner radius in pixels
    bool widget = false;          // recorded by a retained widget (else by an OnGuiPass hook)
    std::string name;             // what reports call it (Gui::Name)
};

class Gui {
public:
    static void Label(const GuiRect& rect, const std::string& text, const GuiStyle& style = {});
    // A dark translucent panel with its text at the upper centre.
    static void Box(const GuiRect& rect, const std::string& text = {}, const GuiStyle& style = {});

    // A rectangle of colour, or of a named texture tinted by the colour (retained UI images).
    static void Fill(const GuiRect& rect, const glm::vec4& color, const std::string& texture = {},
                     float rounding = 4);

    // Names the item recorded last, for reports and tests ("Key help").
    static void Name(const std::string& name);

    static const std::vector<GuiItem>& Items();  // recorded in this frame
    static void BeginFrame();                    // drops what this frame recorded so far
    // Items recorded while set come from the retained widgets (the UI service sets it).
    static void SetRecordingWidgets(bool on);
};

}  // namespace kv
