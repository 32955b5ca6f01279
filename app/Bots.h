#pragma once
// kavelt --bots N --connect HOST[:PORT]: N headless clients in one process, each with its own
// connection, for loading a server. Each moves around a shared area, keeps the chunks around it,
// and places or removes 2 blocks a second. At the end each asks the server for every chunk it saw
// change and checks that its copy matches; one summary line (and --report FILE) gives changes sent,
// received, lost and mismatched, the change-to-receipt latency and how long the bots took to connect.
#include "app/CommandLine.h"

namespace kv {

int RunBots(const CommandLine& cl);

}  // namespace kv
