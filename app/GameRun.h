#pragma once
// One run of the game scene: in a window (the game, or the world viewer with --view) or headless,
// with an optional input script, ending with the optional run report.
#include "app/CommandLine.h"
#include "app/InputScript.h"

namespace kv {

// The exit code of the process: 0, or 1 when the window, a screenshot, the script or the
// report failed.
int RunGame(const CommandLine& cl, const InputScript* script);

}  // namespace kv
