#pragma once
// The command line of kavelt.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv {

struct CommandLine {
    bool help = false;
    bool headless = false;
    bool view = false;                     // the world viewer in a window
    std::optional<std::string> screenshot;  // PNG of the last of --frames frames
    std::int64_t frames = -1;  // -1: until quit
    std::optional<std::string> dataFolder;
    std::optional<std::string> world;       // world name
    std::optional<std::array<float, 3>> at;  // where a headless run or the viewer loads the world around
    bool saveAtExit = false;
};

struct ParseResult {
    std::optional<CommandLine> options;  // empty on error
    std::string error;                    // one line naming the flag
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);
std::string UsageText();

}  // namespace kv
