// The command line: arguments (the input split at NUL bytes) either parse, and then the options
// written back as arguments parse to the same options, or fail with one line that starts with
// "kavelt: ".
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/OneLineError.h"

namespace {

using kv::fuzz::Check;

// Nine significant digits are enough for a float to read back as the same value: 0.1f is written
// as 0.100000001, where "%g" alone would give 0.1 and drop digits other floats need.
std::string Number(float f) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(f));
    return buffer;
}

// Fields left unset write nothing, so the second parse has to reach the same defaults by itself;
// frames counts as unset at -1.
std::vector<std::string> Written(const kv::CommandLine& c) {
    std::vector<std::string> args;
    if (c.help) args.push_back("--help");
    if (c.headless) args.push_back("--headless");
    if (c.view) args.push_back("--view");
    if (c.screenshot) args.insert(args.end(), {"--screenshot", *c.screenshot});
    if (c.frames != -1) args.insert(args.end(), {"--frames", std::to_string(c.frames)});
    if (c.dataFolder) args.insert(args.end(), {"--data", *c.dataFolder});
    if (c.world) args.insert(args.end(), {"--world", *c.world});
    if (c.at) args.insert(args.end(), {"--at", Number((*c.at)[0]) + "," + Number((*c.at)[1]) + "," + Number((*c.at)[2])});
    if (c.saveAtExit) args.push_back("--save-at-exit");
    return args;
}

// NaN is unequal to itself, so without the second test a NaN coordinate would fail the round trip.
bool SameNumber(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Presence of the position is compared first, so both optionals hold a value when they are
// dereferenced.
bool Same(const kv::CommandLine& a, const kv::CommandLine& b) {
    if (a.at.has_value() != b.at.has_value()) return false;
    if (a.at)
        for (int i = 0; i < 3; ++i)
            if (!SameNumber((*a.at)[static_cast<std::size_t>(i)], (*b.at)[static_cast<std::size_t>(i)])) return false;
    return a.help == b.help && a.headless == b.headless && a.view == b.view && a.screenshot == b.screenshot &&
           a.frames == b.frames && a.dataFolder == b.dataFolder && a.world == b.world && a.saveAtExit == b.saveAtExit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args;
    if (size > 0) {
        // The first argument exists before any byte is read, and each NUL opens another: "a", NUL
        // gives "a" and an empty argument, while empty input gives none.
        args.emplace_back();
        for (std::size_t i = 0; i < size; ++i) {
            if (data[i] == 0) args.emplace_back();
            else args.back().push_back(static_cast<char>(data[i]));
        }
    }
    const kv::ParseResult parsed = kv::ParseCommandLine(args);
    if (!parsed.options) {
        // Searching backwards from position 0 can match only at the start.
        Check(parsed.error.rfind("kavelt: ", 0) == 0, "an error that does not start with \"kavelt: \"");
        // One line, apart from what was typed, which the error may quote.
        Check(kv::fuzz::OneLineApartFromTyped(parsed.error, args), "an error of more than one line");
        return 0;
    }
    Check(parsed.error.empty(), "options and an error at once");
    const kv::ParseResult again = kv::ParseCommandLine(Written(*parsed.options));
    Check(again.options.has_value(), "written back, the options are refused: " + again.error);
    // Reached only with a value in again.options, since the check before it aborts otherwise.
    Check(Same(*parsed.options, *again.options), "written back, the options parse to others");
    return 0;
}
