/*
 * Turns the block list into a grid of slot buttons that slides in from the right. HotbarCodes
 * picks and orders the codes, and BuildHotbar sizes the panel from their number, makes one button
 * per code and registers a picture for each block that has textures. The slots share one highlight
 * image, which is made after them and then handed to each slot's InventorySystem. The toggle's
 * HotBarEvent gets the panel's Animator, and the HudSlide on the same panel reads that Animator to
 * move it.
 */
#include "game/HudHotbar.h"

#include <string>

#include "game/Atlas.h"
#include "game/ContentFiles.h"
#include "game/HudSlide.h"
#include "game/HudWidgets.h"
#include "platform/Animator.h"
#include "platform/render/Textures.h"
#include "player/HotBarEvent.h"
#include "player/InventorySystem.h"

namespace kv {
namespace {

constexpr int kColumns = 10;
constexpr float kSlot = 50;      // reference pixels, square
constexpr float kGap = 4;
constexpr float kPadding = 10;
constexpr float kRightMargin = 16;
constexpr float kToggleWidth = 40;
constexpr std::uint16_t kDoorOpen = 70;

// Builds the texture key. RegisterIcon stores the picture under it and BuildHotbar sets it on the
// slot's image, so both must go through here to meet on the same name.
std::string IconTexture(int id) { return "block icon " + std::to_string(id); }

// The picture of a block's side (its first texture when it has no sides of its own) as a texture.
void RegisterIcon(const BlockEntry& b) {
    if (b.textures.empty()) return;
    // With three or more textures, index 2 is taken as the side; one or two fall back to index 0.
    const TilePixels pixels = DrawTile(b.textures.size() >= 3 ? b.textures[2] : b.textures[0]);
    TextureImage image;
    image.width = image.height = kAtlasTilePixels;
    image.rgba.resize(static_cast<std::size_t>(kAtlasTilePixels) * kAtlasTilePixels * 4);
    for (int y = 0; y < kAtlasTilePixels; ++y)
        for (int x = 0; x < kAtlasTilePixels; ++x) {
            const std::uint32_t p = pixels[y][x];
            // Rows from v = 0 upward: the tile's top row goes last.
            std::uint8_t* dst = &image.rgba[(static_cast<std::size_t>(kAtlasTilePixels - 1 - y) * kAtlasTilePixels + x) * 4];
            // Each pixel is packed with red in the lowest byte and alpha in the highest, so
            // 0xff0000ff comes out as opaque red.
            dst[0] = p & 0xff, dst[1] = (p >> 8) & 0xff, dst[2] = (p >> 16) & 0xff, dst[3] = p >> 24;
        }
    Textures::Set(IconTexture(b.id), std::move(image));
}

const char* ToolLabel(int code) {
    return code == InventorySystem::kSword ? "Sword" : code == InventorySystem::kPickaxe ? "Pickaxe" : "Hammer";
}

bool IsTool(int code) {
    return code == InventorySystem::kSword || code == InventorySystem::kPickaxe || code == InventorySystem::kHammer;
}

}  // namespace

std::vector<int> HotbarCodes(const BlockContent& content) {
    std::vector<int> codes;
    // Blocks keep the order of the content list. Ids equal to a tool code are skipped because the
    // tools are appended below, and would otherwise get two slots; entries without a name get
    // none.
    for (const BlockEntry& b : content.blocks)
        if (!IsTool(b.id) && b.id != kDoorOpen && !b.name.empty()) codes.push_back(b.id);
    codes.insert(codes.end(), {InventorySystem::kSword, InventorySystem::kPickaxe, InventorySystem::kHammer});
    return codes;
}

HudHotbar BuildHotbar(SceneObject& canvas, const BlockContent& content) {
    const std::vector<int> codes = HotbarCodes(content);
    // Rounds up, so a part-filled last row still counts: 23 codes give (23 + 9) / 10 = 3 rows, and
    // 20 codes give 2.
    const int rows = (static_cast<int>(codes.size()) + kColumns - 1) / kColumns;
    const float width = kPadding * 2 + kColumns * kSlot + (kColumns - 1) * kGap;
    const float height = kPadding * 2 + static_cast<float>(rows) * kSlot + static_cast<float>(rows - 1) * kGap;

    HudHotbar h;
    // Open: at the right edge, a little above the middle (clear of the buttons below it).
    Image* panel = AddImage(canvas, "Hotbar",
                            UiRect::At({1, 0.5f}, {-kRightMargin - width, -height / 2 + 35}, {-kRightMargin, height / 2 + 35}),
                            hud::kPanel, true);
    h.root = &panel->Object();
    auto* anim = h.root->AddComponent<Animator>();
    // Shifting by the panel's width plus its margin (556 + 16 = 572) puts its left edge exactly on
    // the screen's right edge. The toggle hangs outside that edge, so it stays in view and can
    // open the panel again.
    h.root->AddComponent<HudSlide>()->closedShift = {width + kRightMargin, 0};

    for (std::size_t i = 0; i < codes.size(); ++i) {
        const int code = codes[i];
        const int col = static_cast<int>(i) % kColumns, row = static_cast<int>(i) / kColumns;
        // Offsets run from the panel's top left corner with y up, so rows go into negative y. Code
        // index 13 is column 3, row 1: x = 10 + 3 * 54 = 172, and y from -114 to -64.
        const glm::vec2 min(kPadding + static_cast<float>(col) * (kSlot + kGap),
                            -kPadding - static_cast<float>(row + 1) * kSlot - static_cast<float>(row) * kGap);
        Button* slot = AddButton(*h.root, std::to_string(code), {{0, 1}, {0, 1}, min, min + glm::vec2(kSlot)}, "");
        slot->color = {0.22f, 0.23f, 0.27f, 0.9f};
        slot->pressedColor = {0.4f, 0.4f, 0.46f, 0.95f};
        slot->Object().AddComponent<InventorySystem>();
        if (IsTool(code)) {
            AddText(slot->Object(), ToolLabel(code), UiRect::Fill(2), ToolLabel(code), 13, TextAnchor::MiddleCenter);
        } else if (const BlockEntry& b = content.blocks[static_cast<std::size_t>(code)]; !b.textures.empty()) {
            RegisterIcon(b);
            AddImage(slot->Object(), b.name, UiRect::Fill(6), {1, 1, 1, 1})->texture = IconTexture(code);
        }
        h.slots.push_back(&slot->Object());
    }
    // Over the slots, and not in the way of their presses.
    h.highlight = AddImage(*h.root, "Selected slot", {{0, 1}, {0, 1}, {kPadding - 3, -kPadding - kSlot - 3},
                                                      {kPadding + kSlot + 3, -kPadding + 3}},
                           {1.0f, 0.85f, 0.3f, 0.45f});
    for (SceneObject* s : h.slots) s->GetComponent<InventorySystem>()->_selected = h.highlight;

    Button* toggle = AddButton(*h.root, "Hotbar toggle", {{0, 0.5f}, {0, 0.5f}, {-kToggleWidth, -36}, {0, 36}}, "");
    toggle->color = hud::kPanel;
    h.toggle = &toggle->Object();
    h.toggle->AddComponent<HotBarEvent>()->_anim = anim;
    // Closed at first: the arrow says which way it opens.
    AddText(*h.toggle, "Hotbar arrow", UiRect::Fill(), HotBarEvent::kClosedLabel, 26, TextAnchor::MiddleCenter);
    return h;
}

}  // namespace kv
