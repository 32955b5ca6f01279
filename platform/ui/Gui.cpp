/*
 * Turns immediate-mode calls into a list of plain items that is read back in call order, which is
 * also the order they are painted in. Recording and reading share one list tied to the frame
 * counter.
 */
#include "platform/ui/Gui.h"

#include <cstdint>

#include "platform/Time.h"

namespace kv {
namespace {

// Items belong to the frame they were recorded in, so nothing piles up where no UI layer runs.
std::vector<GuiItem>& ItemList() {
    static std::vector<GuiItem> items;
    static std::int64_t frame = -1;
    // Reading counts as access too: the first call in a new frame, even Items(), empties the list.
    if (frame != Time::frameCount) {
        items.clear();
        frame = Time::frameCount;
    }
    return items;
}

}  // namespace

void Gui::Label(const GuiRect& rect, const std::string& text, const GuiStyle& style) {
    ItemList().push_back({GuiItem::Kind::Label, rect, text, style, {1, 1, 1, 1}, {}, 0});
}

void Gui::Box(const GuiRect& rect, const std::string& text, const GuiStyle& style) {
    GuiStyle s = style;
    // UpperLeft is also the default, so a box asked for it explicitly is centred as well.
    if (s.alignment == TextAnchor::UpperLeft) s.alignment = TextAnchor::UpperCenter;
    ItemList().push_back({GuiItem::Kind::Box, rect, text, s, {1, 1, 1, 1}, {}, 0});
}

void Gui::Fill(const GuiRect& rect, const glm::vec4& color, const std::string& texture, float rounding) {
    ItemList().push_back({GuiItem::Kind::Fill, rect, {}, {}, color, texture, rounding});
}

const std::vector<GuiItem>& Gui::Items() { return ItemList(); }

void Gui::BeginFrame() { ItemList().clear(); }

}  // namespace kv
