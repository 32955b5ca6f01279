#pragma once
// kavelt --check-world NAME: checks a world's files before it is played, changing nothing.
#include "app/CommandLine.h"

namespace kv {

// Region files checked between two progress lines on stderr.
constexpr int kWorldCheckProgressEvery = 100;

// Prints what is damaged (stdout) and returns the exit code: 0 when the world is sound, 1 when
// something is damaged, 2 when there is no such world or the game's content cannot be read.
int RunWorldCheck(const CommandLine& cl);

}  // namespace kv
