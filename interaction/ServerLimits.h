#pragma once
// ServerLimits: what the server lets one client ask of it, each a setting an operator may change
// by name (`kavelt --server --limit NAME=N`). The table gives every limit's name, range and
// meaning, for the flag, its error messages and the README.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kv {

struct ServerLimits {
    double chunkRequests = 64;            // chunk requests one client may have waiting
    double range = 64;                    // largest range (chunks) a client may report
    double nearSlack = 2;                 // chunks beyond its range a request or change may lie
    double blockChangesPerSecond = 20;    // per client, sustained...
    double blockChangeBurst = 40;         // ...and at once
    double playerSpeed = 28;              // units a second a position may move across the ground
    double chunkLoadsPerMinute = 6000;    // chunks loaded or made for one address, sustained...
    double chunkLoadBurst = 2000;         // ...and at once
    double newChunksPerAddress = 100000;  // chunks new to the world one address may make in a run
    double spoofedIds = 3;                // messages naming another player before a disconnect
    double chunkBacklogBytes = 1 << 20;   // no chunk data to a client with this much unread
    double sendBacklogBytes = 8 << 20;    // a client with this much unread is disconnected
};

struct ServerLimitEntry {
    const char* name;
    double ServerLimits::*field;
    double min, max;
    const char* meaning;
};

std::span<const ServerLimitEntry> ServerLimitTable();

// Sets the limit called `name` from "N"; the reason when the name or the value is not one.
std::optional<std::string> SetServerLimit(ServerLimits& limits, std::string_view name, std::string_view value);
// "NAME=N" as above.
std::optional<std::string> SetServerLimit(ServerLimits& limits, std::string_view assignment);

}  // namespace kv
