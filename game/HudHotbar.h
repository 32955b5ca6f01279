#pragma once
// The hotbar of the game HUD: a grid of slots that slides in from the right edge, one slot per
// buildable block of blocks.json (each showing its block's picture) and then the sword (28),
// the pickaxe (27) and the hammer (0); each slot object is named with its code. One highlight
// marks the chosen slot; the toggle at the grid's left edge opens and closes it.
#include <vector>

namespace kv {

class Image;
class SceneObject;
struct BlockContent;

struct HudHotbar {
    SceneObject* root = nullptr;    // "Hotbar": the panel, with the Animator and the slide
    SceneObject* toggle = nullptr;  // "Hotbar toggle": HotBarEvent; its first child is the arrow
    Image* highlight = nullptr;
    std::vector<SceneObject*> slots;  // in code order: blocks by id, then the tools
};

// The slot codes in order: every block id but 0, the tool codes 27 and 28, and the open door
// (a state of the closed door, not a block of its own); then 28, 27, 0.
std::vector<int> HotbarCodes(const BlockContent& content);

HudHotbar BuildHotbar(SceneObject& canvas, const BlockContent& content);

}  // namespace kv
