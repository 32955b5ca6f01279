#pragma once
// The world viewer: `kavelt --view` (and plain `kavelt` until the menu exists).
#include "app/CommandLine.h"

namespace kv {

// Runs the viewer until it quits; the exit code of the process.
int RunViewer(const CommandLine& cl);

}  // namespace kv
