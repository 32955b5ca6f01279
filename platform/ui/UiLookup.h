#pragma once
// Finding a shown UI element by what a person sees or a script names: its label text (a button's
// label, a text's words), its object's name or its object's tag.
#include <string>

namespace kv {

class UiElement;

// The visible element (on an active, enabled path under a canvas, not faded out, with some of
// its rect on the screen) that WHAT names. Among several, one that takes presses wins over one
// that does not, then the topmost. Null when none is visible.
UiElement* FindVisibleUiElement(const std::string& what);

}  // namespace kv
