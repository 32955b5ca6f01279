#pragma once
// The command line of kavelt: one table of flags gives the parser and the --help text.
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
    std::optional<std::array<float, 2>> look;  // start view: yaw, pitch in degrees
    std::optional<std::string> inputScript;  // events to feed, frame by frame
    std::optional<std::string> report;       // JSON written at exit
    bool realTime = false;                   // headless on the wall clock instead of 1/60 s a frame
    bool saveAtExit = false;
    // Playing together.
    bool server = false;                      // a headless authoritative server
    std::optional<std::string> connect;       // HOST[:PORT] of the server to join
    std::optional<int> port;                  // the server's listening port
    std::optional<std::string> passwordFile;  // the server password, first line of the file
    std::optional<int> maxPlayers;
    std::optional<double> idleTimeout;        // seconds without a frame after which a player is dropped
    std::vector<std::string> limits;          // NAME=N for the server's limits, in order
    std::optional<int> bots;                  // this many headless test clients
    std::optional<int> workers;  // threads for chunk work; none: one per hardware thread but the main one
    std::optional<std::string> checkWorld;  // only check this world's files, then exit
    // The window: a size in points (none: one that fits the display), full screen from the start.
    std::optional<std::array<int, 2>> windowSize;
    bool fullscreen = false;
};

// More worker threads than this are refused by --workers.
constexpr int kMostWorkers = 256;

struct ParseResult {
    std::optional<CommandLine> options;  // empty on error
    std::string error;                    // one line naming the flag
};

// Positions further out than this shatter the world (float precision), so --at refuses them.
constexpr float kFarthestPosition = 1'000'000;

ParseResult ParseCommandLine(const std::vector<std::string>& args);
std::string UsageText();

}  // namespace kv
