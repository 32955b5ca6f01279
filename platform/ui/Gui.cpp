/*
 * Collects the frame's labels, boxes and fills in one shared list, read back later to be drawn or
 * reported, and works out where text and its dark edge copies go. Recording calls pass through
 * Record, which stamps the current widget flag, and ItemList, which empties the list at its first
 * access in a new frame. Recording order is kept.
 */
#include "platform/ui/Gui.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/Time.h"

namespace kv {
namespace {

// Items belong to the frame they were recorded in, so nothing piles up where no UI layer runs.
std::vector<GuiItem>& ItemList() {
    static std::vector<GuiItem> items;
    static std::int64_t frame = -1;
    if (frame != Time::frameCount) {
        items.clear();
        frame = Time::frameCount;
    }
    return items;
}

bool recordingWidgets = false;

void Record(GuiItem item) {
    item.widget = recordingWidgets;
    ItemList().push_back(std::move(item));
}

}  // namespace

void Gui::Label(const GuiRect& rect, const std::string& text, const GuiStyle& style) {
    Record({GuiItem::Kind::Label, rect, text, style, {1, 1, 1, 1}, {}, 0});
}

void Gui::Box(const GuiRect& rect, const std::string& text, const GuiStyle& style) {
    GuiStyle s = style;
    // UpperLeft is the style's default and cannot be told from a deliberate choice, so a box never
    // has its text there.
    if (s.alignment == TextAnchor::UpperLeft) s.alignment = TextAnchor::UpperCenter;
    Record({GuiItem::Kind::Box, rect, text, s, {1, 1, 1, 1}, {}, 0});
}

void Gui::Fill(const GuiRect& rect, const glm::vec4& color, const std::string& texture, float rounding) {
    Record({GuiItem::Kind::Fill, rect, {}, {}, color, texture, rounding});
}

// The anchor's number gives column (a % 3) and row (a / 3), so the enum's order matters.
// MiddleRight is 5: fx 1, fy 0.5; in a rect at x 10 and 100 wide, text 30 wide starts at 80.
glm::vec2 PlaceText(const GuiRect& r, const GuiStyle& s, glm::vec2 extent) {
    const int a = static_cast<int>(s.alignment);
    const float fx = static_cast<float>(a % 3) * 0.5f, fy = static_cast<float>(a / 3) * 0.5f;
    return {std::round(r.x + (r.width - extent.x) * fx), std::round(r.y + (r.height - extent.y) * fy)};
}

std::vector<glm::vec3> TextEdgeOffsets(const GuiStyle& s, float pixelSize) {
    // One pixel at the sizes of body text, growing with the text.
    const float d = std::max(1.0f, std::round(pixelSize / 18.0f));
    switch (s.edge) {
        case TextEdge::Shadow: return {{d, d, 0.8f}};
        case TextEdge::Outline: {
            std::vector<glm::vec3> out;
            for (int y = -1; y <= 1; ++y)
                for (int x = -1; x <= 1; ++x)
                    if (x != 0 || y != 0) out.push_back({static_cast<float>(x) * d, static_cast<float>(y) * d, 0.9f});
            return out;
        }
        case TextEdge::None: break;
    }
    return {};
}

// Has to directly follow the call that recorded the item; with nothing recorded this frame it does
// nothing.
void Gui::Name(const std::string& name) {
    if (!ItemList().empty()) ItemList().back().name = name;
}

void Gui::SetRecordingWidgets(bool on) { recordingWidgets = on; }

const std::vector<GuiItem>& Gui::Items() { return ItemList(); }

void Gui::BeginFrame() { ItemList().clear(); }

}  // namespace kv
