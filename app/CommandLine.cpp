/*
 * Turns the argument strings into a CommandLine or a single error text, and prints the list of
 * options. One table of flags serves both: UsageText lists it, and ParseCommandLine looks up each
 * argument there and calls the entry's handler with the value. A handler judges just its own
 * value; combinations are left to kRules, which run after the last argument, so options can come
 * in any order. The first error ends the parsing and the half-filled CommandLine is dropped. A new
 * flag therefore needs a table entry, and a rule wherever it clashes with others.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <cmath>
#include <functional>

#include "interaction/ServerLimits.h"
#include "platform/Files.h"
#include "platform/Utf8.h"
#include "platform/window/WindowSize.h"

namespace kv {
namespace {

// from_chars skips no spaces and takes no plus sign, and the end test refuses anything after the
// digits, so "12x", " 5" and an empty text fail, as does a number too large for 64 bits. out may
// hold a negative number when this returns false, so it must not be used then.
bool ParseCount(const std::string& text, std::int64_t& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

// N decimal numbers separated by commas ("X,Y,Z").
template <std::size_t N>
bool ParseNumbers(const std::string& text, std::array<float, N>& out) {
    // Wants exactly N numbers: for three, "1,2" fails at the missing comma and "1,2,3," at the
    // final end test. Numbers read before the failure are already in out.
    const char* p = text.data();
    const char* end = p + text.size();
    for (std::size_t i = 0; i < N; ++i) {
        // from_chars also reads "inf" and "nan", so the callers test for finite values themselves.
        auto [next, ec] = std::from_chars(p, end, out[i]);
        if (ec != std::errc() || next == p) return false;
        p = next;
        if (i + 1 < N) {
            if (p == end || *p != ',') return false;
            ++p;
        }
    }
    return p == end;
}

// A typed value in an error: control characters and bytes that are not UTF-8 come out as \xNN, so
// the error stays one line and nothing typed reaches the terminal as a command.
std::string Quoted(const std::string& v) { return "\"" + Printable(v) + "\""; }

// A flag's handler stores its value; it returns an error (without the "kavelt: " prefix) or nothing.
using Handler = std::function<std::optional<std::string>(CommandLine&, const std::string& value)>;

// value decides how ParseCommandLine reads the flag: if it is set, the next argument is taken as
// the value, and needs must then be set too, since it becomes the error text. help must not be
// null for a listed flag, as UsageText splits it into lines.
struct Flag {
    const char* name;
    const char* value;    // what the value is called in the help text; null: takes none
    const char* needs;    // the error when the value is missing (or empty, for names)
    const char* help;     // lines separated by '\n'
    Handler handle;
    bool hidden = false;  // an alias, not listed
};

using Result = std::optional<std::string>;

// Built once, at the first call, and shared by the parser and the help text, which lists the flags
// in this order.
const std::vector<Flag>& Flags() {
    static const std::vector<Flag> flags = {
        {"--help", nullptr, nullptr, "show this text", [](CommandLine& c, const std::string&) -> Result {
             // Parsing goes on after this, so a bad option or combination later in the line still
             // gives its error.
             c.help = true;
             return {};
         }},
        {"-h", nullptr, nullptr, "", [](CommandLine& c, const std::string&) -> Result {
             c.help = true;
             return {};
         }, true},
        {"--data", "DIR", "--data needs a folder",
         "use DIR as the persistent data folder\n(default: $KAVELT_DATA, else $XDG_DATA_HOME/kavelt/data,\n"
         "else ~/.local/share/kavelt/data)",
         [](CommandLine& c, const std::string& v) -> Result {
             c.dataFolder = v;
             return {};
         }},
        {"--headless", nullptr, nullptr, "run the game scene without a window, 1/60 s of game time a frame",
         [](CommandLine& c, const std::string&) -> Result {
             c.headless = true;
             return {};
         }},
        {"--real-time", nullptr, nullptr, "with --headless: frames take as long as they take (the wall clock)",
         [](CommandLine& c, const std::string&) -> Result {
             c.realTime = true;
             return {};
         }},
        {"--view", nullptr, nullptr,
         "fly over the world in a window (WASD or arrows to move,\ndrag the mouse to look, L for the lantern, Esc to quit)",
         [](CommandLine& c, const std::string&) -> Result {
             c.view = true;
             return {};
         }},
        {"--screenshot", "FILE", "--screenshot needs a file name",
         "in a window, with --frames N: write frame N as a PNG, then quit",
         [](CommandLine& c, const std::string& v) -> Result {
             c.screenshot = v;
             return {};
         }},
        {"--frames", "N", "--frames needs a number of frames", "run N frames, then quit",
         [](CommandLine& c, const std::string& v) -> Result {
             // 0 is accepted here; the rule for --screenshot asks for 1 or more. ParseCount writes
             // straight into c, which is thrown away on an error.
             if (!ParseCount(v, c.frames)) return "--frames: " + Quoted(v) + " is not a whole number of 0 or more";
             return {};
         }},
        {"--world", "NAME", "--world needs a world name", "play (or generate) the world NAME",
         [](CommandLine& c, const std::string& v) -> Result {
             // World names become folder names; the menus check typed and listed names the same way.
             if (const FolderNameFault fault = Files::CheckFolderName(v); fault != FolderNameFault::None)
                 return "--world: " + Quoted(v) + " cannot be a world name: " + FolderNameFaultText(fault);
             c.world = v;
             return {};
         }},
        {"--at", "X,Y,Z", "--at needs a position X,Y,Z",
         "with --headless: load the world around this position;\nwith --view: start the camera there",
         [](CommandLine& c, const std::string& v) -> Result {
             std::array<float, 3> pos{};
             if (!ParseNumbers(v, pos)) return "--at: " + Quoted(v) + " is not a position X,Y,Z";
             // The finite test is needed beside the range test: a NaN is not greater than anything
             // and would pass it. The limit itself is still allowed.
             for (float x : pos)
                 if (!std::isfinite(x) || std::abs(x) > kFarthestPosition)
                     return "--at: " + Quoted(v) + " lies outside the world (X, Y and Z finite, within +-1000000)";
             c.at = pos;
             return {};
         }},
        {"--look", "YAW,PITCH", "--look needs a view YAW,PITCH",
         "start looking this way, in degrees: yaw 0 along +z, 90 along +x;\npitch from -90 to 90, positive looks down",
         [](CommandLine& c, const std::string& v) -> Result {
             std::array<float, 2> look{};
             if (!ParseNumbers(v, look)) return "--look: " + Quoted(v) + " is not a view YAW,PITCH";
             // Both ends are allowed, so "-360,90" passes and "0,91" does not.
             if (!std::isfinite(look[0]) || std::abs(look[0]) > 360 || !std::isfinite(look[1]) || std::abs(look[1]) > 90)
                 return "--look: " + Quoted(v) + " needs a yaw from -360 to 360 and a pitch from -90 to 90";
             c.look = look;
             return {};
         }},
        {"--input-script", "FILE", "--input-script needs a file name",
         "feed the keys, presses and looks in FILE at their frames (see README)",
         [](CommandLine& c, const std::string& v) -> Result {
             c.inputScript = v;
             return {};
         }},
        {"--report", "FILE", "--report needs a file name",
         "at exit, write what the run ended with to FILE as JSON",
         [](CommandLine& c, const std::string& v) -> Result {
             // Checked again when the report is written; refused here too, so a long run is not wasted.
             if (FileStatus st = Files::CheckRegularOrMissing(v); !st)
                 return "--report: " + Printable(st.error) + "; a report is written only to a regular file or a new path";
             c.report = v;
             return {};
         }},
        {"--workers", "N", "--workers needs a number of threads",
         "run chunk generation, meshing and saving on N worker threads;\n0 does it all on the main thread "
         "(default: one per hardware thread\nbeside the main one, at least 1); the results are the same",
         [](CommandLine& c, const std::string& v) -> Result {
             // Read as 64 bits and narrowed to int after the range test, so a huge value is
             // refused instead of wrapping. ParseCount has already turned down negative numbers,
             // and 0 is allowed.
             std::int64_t n = 0;
             if (!ParseCount(v, n) || n > kMostWorkers)
                 return "--workers: " + Quoted(v) + " is not a whole number from 0 to " + std::to_string(kMostWorkers);
             c.workers = static_cast<int>(n);
             return {};
         }},
        {"--window", "WxH", "--window needs a size WIDTHxHEIGHT",
         "open the window at this size in points, e.g. 1280x720\n(default: one that fits the display, or the last size)",
         [](CommandLine& c, const std::string& v) -> Result {
             const std::optional<WindowExtent> size = ParseWindowExtent(v);
             if (!size) return "--window: " + Quoted(v) + " is not a size WIDTHxHEIGHT (each from 1 to 16384)";
             c.windowSize = std::array<int, 2>{size->width, size->height};
             return {};
         }},
        {"--fullscreen", nullptr, nullptr, "start in full screen (F11 switches)",
         [](CommandLine& c, const std::string&) -> Result {
             c.fullscreen = true;
             return {};
         }},
        {"--save-at-exit", nullptr, nullptr, "with --headless: save the whole world before quitting",
         [](CommandLine& c, const std::string&) -> Result {
             c.saveAtExit = true;
             return {};
         }},
        {"--server", nullptr, nullptr,
         "run a headless server for the world (--world) that others join;\nit autosaves and saves on SIGINT/SIGTERM",
         [](CommandLine& c, const std::string&) -> Result {
             c.server = true;
             return {};
         }},
        {"--connect", "HOST[:PORT]", "--connect needs a server address HOST[:PORT]",
         "play on the server at HOST (port 7777 unless given), in a window\nor with --headless",
         [](CommandLine& c, const std::string& v) -> Result {
             // The parser refuses empty values just for FILE and DIR, so an empty address gets
             // this far and is given the same text as a missing one. The form of the address is
             // not checked here; RunBots does that for bots with ParseServerAddress.
             if (v.empty()) return "--connect needs a server address HOST[:PORT]";
             c.connect = v;
             return {};
         }},
        {"--port", "P", "--port needs a port number", "with --server: listen on port P (default 7777)",
         [](CommandLine& c, const std::string& v) -> Result {
             // No default is filled in: c.port stays unset until the flag is given, which the rule
             // against --port without --server relies on.
             std::int64_t n = 0;
             if (!ParseCount(v, n) || n < 1 || n > 65535) return "--port: " + Quoted(v) + " is not a port from 1 to 65535";
             c.port = static_cast<int>(n);
             return {};
         }},
        {"--password-file", "FILE", "--password-file needs a file name",
         "the server password is the first line of FILE (needed to serve\nand to connect; keep the file private)",
         [](CommandLine& c, const std::string& v) -> Result {
             c.passwordFile = v;
             return {};
         }},
        {"--max-players", "N", "--max-players needs a number", "with --server: at most N players at once (default 8)",
         [](CommandLine& c, const std::string& v) -> Result {
             std::int64_t n = 0;
             if (!ParseCount(v, n) || n < 1 || n > 1000) return "--max-players: " + Quoted(v) + " is not a number from 1 to 1000";
             c.maxPlayers = static_cast<int>(n);
             return {};
         }},
        {"--idle-timeout", "S", "--idle-timeout needs a number of seconds",
         "with --server: drop a player that sends nothing for S seconds\n(default 30; clients send a keepalive every 5 s)",
         [](CommandLine& c, const std::string& v) -> Result {
             double s = 0;
             auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), s);
             // The range is written as a negated "inside" test so that a NaN, for which both
             // comparisons are false, is refused too. Fractions are fine: 2.5 passes, 0.5 does
             // not.
             if (ec != std::errc() || end != v.data() + v.size() || !(s >= 1 && s <= 3600))
                 return "--idle-timeout: " + Quoted(v) + " is not a number of seconds from 1 to 3600";
             c.idleTimeout = s;
             return {};
         }},
        {"--limit", "NAME=N", "--limit needs NAME=N",
         "with --server: set a limit on what each client may ask (again for\nmore; the names and defaults are in the README)",
         [](CommandLine& c, const std::string& v) -> Result {
             // A throwaway object, used to find out whether the setting is valid. The text itself
             // is stored, so repeated --limit options add up in the order given. Each one is tried
             // on fresh defaults, without regard to the others.
             ServerLimits check;
             if (std::optional<std::string> err = SetServerLimit(check, v)) return "--limit: " + *err;
             c.limits.push_back(v);
             return {};
         }},
        {"--bots", "N", "--bots needs a number of bots",
         "with --connect: N headless test clients that move, load chunks and\nplace and remove blocks, then check the "
         "server's world (--frames F:\nF/60 seconds; --report FILE: the figures as JSON)",
         [](CommandLine& c, const std::string& v) -> Result {
             std::int64_t n = 0;
             if (!ParseCount(v, n) || n < 1 || n > 1000) return "--bots: " + Quoted(v) + " is not a number from 1 to 1000";
             c.bots = static_cast<int>(n);
             return {};
         }},
        {"--check-world", "NAME", "--check-world needs a world name",
         "read every region file and the seed of the world NAME, list what is\ndamaged and exit (0: sound, 1: damaged); "
         "nothing is changed",
         [](CommandLine& c, const std::string& v) -> Result {
             if (const FolderNameFault fault = Files::CheckFolderName(v); fault != FolderNameFault::None)
                 return "--check-world: " + Quoted(v) + " cannot be a world name: " + FolderNameFaultText(fault);
             c.checkWorld = v;
             return {};
         }},
    };
    return flags;
}

// Combinations that make no sense, checked in this order once every flag is read.
struct Rule {
    // Returns true when the combination is refused. A plain function pointer is enough, as the
    // lambdas in the table capture nothing.
    bool (*broken)(const CommandLine&);
    const char* error;
};

// The first broken rule gives the message, so the order matters: "--bots 5 --view" is told that it
// needs --connect before it hears about --view. The rules also build on each other: --bots needs
// --connect, and --connect needs --password-file, so RunBots can count on all three being set.
const Rule kRules[] = {
    {[](const CommandLine& c) { return c.view && c.headless; },
     "--view opens a window; it cannot be combined with --headless"},
    {[](const CommandLine& c) { return c.screenshot && c.headless; },
     "--screenshot needs a window; it cannot be combined with --headless"},
    {[](const CommandLine& c) { return c.screenshot && c.frames < 1; }, "--screenshot needs --frames N (1 or more)"},
    {[](const CommandLine& c) { return !c.headless && c.saveAtExit; }, "--save-at-exit needs --headless"},
    {[](const CommandLine& c) { return !c.headless && !c.view && c.at.has_value(); }, "--at needs --headless or --view"},
    {[](const CommandLine& c) { return !c.headless && c.realTime; },
     "--real-time needs --headless (a window always runs on the wall clock)"},
    {[](const CommandLine& c) { return c.server && (c.connect || c.bots); }, "--server cannot be combined with --connect or --bots"},
    {[](const CommandLine& c) { return c.server && (c.view || c.headless || c.screenshot || c.inputScript); },
     "--server runs without a window or a game scene of its own; it takes no --view, --headless, --screenshot or --input-script"},
    {[](const CommandLine& c) { return (c.server || c.connect) && !c.passwordFile; },
     "--server and --connect need --password-file FILE"},
    {[](const CommandLine& c) { return (c.port || c.maxPlayers) && !c.server; }, "--port and --max-players need --server"},
    {[](const CommandLine& c) { return c.idleTimeout && !c.server; }, "--idle-timeout needs --server"},
    {[](const CommandLine& c) { return !c.limits.empty() && !c.server; }, "--limit needs --server"},
    {[](const CommandLine& c) { return c.bots && !c.connect; }, "--bots needs --connect HOST[:PORT]"},
    {[](const CommandLine& c) { return (c.windowSize || c.fullscreen) && (c.headless || c.server || c.bots); },
     "--window and --fullscreen need a window; they cannot be combined with --headless, --server or --bots"},
    {[](const CommandLine& c) { return c.bots && (c.view || c.headless || c.screenshot || c.inputScript || c.saveAtExit); },
     "--bots runs its own headless clients; it takes only --connect, --password-file, --frames and --report"},
    {[](const CommandLine& c) {
         // The other options are named one by one, so a new one has to be added here to be
         // refused. --limit can be left out: without --server an earlier rule refuses it, and with
         // --server this one does. frames is a plain number, where 0 or more means it was given.
         return c.checkWorld && (c.headless || c.view || c.screenshot || c.frames >= 0 || c.world || c.at || c.look ||
                                 c.inputScript || c.report || c.realTime || c.saveAtExit || c.server || c.connect ||
                                 c.port || c.passwordFile || c.maxPlayers || c.bots || c.workers || c.idleTimeout ||
                                 c.windowSize || c.fullscreen);
     },
     "--check-world only reads a world; it takes no other option but --data"},
};

}  // namespace

std::string UsageText() {
    // The help text starts after two spaces and this width, and further lines are indented by 22
    // to match. "--data DIR" is 10 long and gets 10 spaces; "--password-file FILE" already fills
    // the 20, so it gets a single space and its first line begins one column late.
    constexpr std::size_t kColumn = 20;
    std::string out = "Usage: kavelt [options]\n";
    for (const Flag& f : Flags()) {
        if (f.hidden) continue;
        std::string left = std::string(f.name) + (f.value ? std::string(" ") + f.value : "");
        out += "  " + left + std::string(left.size() < kColumn ? kColumn - left.size() : 1, ' ');
        for (std::size_t start = 0;;) {
            const std::size_t end = std::string_view(f.help).find('\n', start);
            // On the last line end is npos, and substr stops at the end of the text, so the rest
            // is taken whole before the loop breaks.
            out += std::string(std::string_view(f.help).substr(start, end - start)) + "\n";
            if (end == std::string_view::npos) break;
            start = end + 1;
            out += std::string(2 + kColumn, ' ');
        }
    }
    out += "Without --view or --headless the game opens in a window.\n";
    return out;
}

// args must not include the program name, since the first entry is already looked up as an option.
// The result holds either a CommandLine and an empty error, or no CommandLine and an error
// starting with "kavelt: ".
ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    auto fail = [](const std::string& msg) { return ParseResult{std::nullopt, "kavelt: " + msg}; };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Flag* flag = nullptr;
        // Names must match whole, so "--frames=10" is unknown; the value has to be the next
        // argument.
        for (const Flag& f : Flags())
            if (args[i] == f.name) flag = &f;
        if (!flag) return fail("unknown option " + Quoted(args[i]) + " (see kavelt --help)");
        std::string value;
        if (flag->value) {
            if (i + 1 >= args.size()) return fail(flag->needs);
            // Takes the next argument whatever it looks like, and steps past it. That lets "--at
            // -5,0,0" work, but "--world --headless" reads "--headless" as the name.
            value = args[++i];
            // Paths and names cannot be empty; the other values say what is wrong with them.
            const bool named = std::string_view(flag->value) == "FILE" || std::string_view(flag->value) == "DIR";
            // This goes by the value's label in the flag table, so a new flag that takes a path
            // must be labelled FILE or DIR to be covered.
            if (named && value.empty()) return fail(flag->needs);
        }
        // A repeated flag runs its handler again, so the last value wins, except for --limit,
        // which collects them.
        if (Result err = flag->handle(cl, value)) return fail(*err);
    }
    // Runs after the whole line is read, since a rule may depend on an option that comes later.
    for (const Rule& r : kRules)
        if (r.broken(cl)) return fail(r.error);
    return {cl, {}};
}

}  // namespace kv
