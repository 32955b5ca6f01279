/*
 * Keeps the server limits in one table that drives lookup, range checks and error text. An
 * assignment is split into name and value, the name is matched against the table, and the parsed
 * number is stored through the entry's member pointer. Failures come back as text and leave the
 * limits unchanged; an empty optional means success.
 */
#include "interaction/ServerLimits.h"

#include <charconv>
#include <cstdio>
#include <cmath>

namespace kv {
namespace {

constexpr double kMiB = 1 << 20;

// Each row ties a name to a field of ServerLimits with inclusive bounds. A new limit needs a row
// here before it can be set by name.
const ServerLimitEntry kTable[] = {
    {"chunk-requests", &ServerLimits::chunkRequests, 1, 4096, "chunk requests one client may have waiting"},
    {"range", &ServerLimits::range, 0, 256, "the largest range in chunks a client may report"},
    {"near-slack", &ServerLimits::nearSlack, 0, 64, "chunks beyond its range a client may ask for or change"},
    {"block-changes-per-second", &ServerLimits::blockChangesPerSecond, 0.1, 10000, "block changes a client may send a second"},
    {"block-change-burst", &ServerLimits::blockChangeBurst, 1, 100000, "block changes a client may send at once"},
    {"player-speed", &ServerLimits::playerSpeed, 1, 100000, "units a second a player's position may move across the ground"},
    {"chunk-loads-per-minute", &ServerLimits::chunkLoadsPerMinute, 1, 1e7, "chunks loaded or made for one address a minute"},
    {"chunk-load-burst", &ServerLimits::chunkLoadBurst, 1, 1e7, "chunks loaded or made for one address at once"},
    {"new-chunks-per-address", &ServerLimits::newChunksPerAddress, 0, 1e9,
     "chunks new to the world one address may have made while the server runs"},
    {"spoofed-ids", &ServerLimits::spoofedIds, 1, 1000, "messages naming another player before the client is dropped"},
    {"chunk-backlog-bytes", &ServerLimits::chunkBacklogBytes, 0, 1024 * kMiB, "unread bytes above which a client gets no chunk data"},
    {"send-backlog-bytes", &ServerLimits::sendBacklogBytes, 64 * 1024, 2047 * kMiB, "unread bytes above which a client is dropped"},
};

std::string Names() {
    std::string text;
    for (const ServerLimitEntry& e : kTable) text += std::string(text.empty() ? "" : ", ") + e.name;
    return text;
}

std::string Number(double v) {
    char buf[32];
    // %g drops trailing zeros and keeps six significant digits, so 0.1 stays 0.1 and 1e7 prints as
    // 1e+07.
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

}  // namespace

std::span<const ServerLimitEntry> ServerLimitTable() { return kTable; }

std::optional<std::string> SetServerLimit(ServerLimits& limits, std::string_view name, std::string_view value) {
    for (const ServerLimitEntry& e : kTable) {
        if (name != e.name) continue;
        double v = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
        // Parsing stops at the first character that doesn't fit, so "12x" is caught by the end
        // check. The finite check is needed for "nan", which would pass both range comparisons.
        if (value.empty() || ec != std::errc() || end != value.data() + value.size() || !std::isfinite(v) || v < e.min ||
            v > e.max)
            return "\"" + std::string(value) + "\" is not a number from " + Number(e.min) + " to " + Number(e.max) + " for " +
                   e.name;
        limits.*e.field = v;
        return std::nullopt;
    }
    return "\"" + std::string(name) + "\" is not a limit (" + Names() + ")";
}

std::optional<std::string> SetServerLimit(ServerLimits& limits, std::string_view assignment) {
    // Splits at the first '=', so "range=8=9" yields the value "8=9", which is refused as a
    // number, and "range=" yields an empty one, refused too.
    const std::size_t eq = assignment.find('=');
    if (eq == std::string_view::npos) return "\"" + std::string(assignment) + "\" is not NAME=N";
    return SetServerLimit(limits, assignment.substr(0, eq), assignment.substr(eq + 1));
}

}  // namespace kv
