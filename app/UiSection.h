#pragma once
// The run report's "ui" section: the window and every UI element shown at the end of the run.
//
//   "ui": { "window": { "width": 1280, "height": 720,        drawable pixels (headless: the
//                       "windowed": true,                     layout's screen, and no more)
//                       "pixelRatio": 1, "fullscreen": false,
//                       "x": 0, "y": 0, "points": { "width": 1280, "height": 720 },
//                       "display": { "x": 0, "y": 0, "width": 1280, "height": 720 },
//                       "usable": { ... }, "gamepads": 0 },
//           "elements": [ ... ] }                             see platform/ui/UiReport.h
#include <nlohmann/json.hpp>

namespace kv {

nlohmann::json UiSection();

}  // namespace kv
