#pragma once
// What the UI shows, as data for run reports, tests and scripts: every shown element (on an
// active, enabled path under a canvas, not faded out, with a rect of some size) in drawing order.
//
//   [ { "name": "Jump", "tag": "Jump", "text": "Jump", "kind": "button", "canvas": "HUD",
//       "interactive": true, "onScreen": true,
//       "rect": { "x": 1084, "y": 524, "width": 160, "height": 160 } }, ... ]
//
// Rects are in drawable pixels from the top left of the window, as in a screenshot and in input
// scripts. "onScreen": some of it lies in the window (an element wholly outside is listed too).
// After the elements come the boxes and labels drawn by OnGuiPass hooks in the last frame
// (kind "box" or "label", named when the hook named them with Gui::Name, canvas "").
#include <nlohmann/json.hpp>

namespace kv {

nlohmann::json DescribeShownUi();

}  // namespace kv
