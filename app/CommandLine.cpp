#include "app/CommandLine.h"

#include <charconv>

namespace kv {
namespace {

bool ParseCount(const std::string& text, std::int64_t& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

// "X,Y,Z" with three decimal numbers.
bool ParsePosition(const std::string& text, std::array<float, 3>& out) {
    const char* p = text.data();
    const char* end = p + text.size();
    for (int i = 0; i < 3; ++i) {
        auto [next, ec] = std::from_chars(p, end, out[i]);
        if (ec != std::errc() || next == p) return false;
        p = next;
        if (i < 2) {
            if (p == end || *p != ',') return false;
            ++p;
        }
    }
    return p == end;
}

// World names become folder names: no path separators, no "." or "..", nothing unprintable.
bool ValidWorldName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char ch : name)
        if (ch == '/' || ch == '\\' || ch < 0x20) return false;
    return true;
}

}  // namespace

std::string UsageText() {
    return "Usage: kavelt [options]\n"
           "  --help            show this text\n"
           "  --data DIR        use DIR as the persistent data folder\n"
           "                    (default: $KAVELT_DATA, else $XDG_DATA_HOME/kavelt/data,\n"
           "                    else ~/.local/share/kavelt/data)\n"
           "  --headless        run the game scene without a window\n"
           "  --view            fly over the world in a window (WASD or arrows to move,\n"
           "                    drag the mouse to look, L for the lantern, Esc to quit)\n"
           "  --screenshot FILE with --view and --frames N: write frame N as a PNG, then quit\n"
           "  --frames N        run N frames, then quit\n"
           "  --world NAME      play (or generate) the world NAME\n"
           "  --at X,Y,Z        with --headless: load the world around this position;\n"
           "                    with --view: start the camera there\n"
           "  --save-at-exit    with --headless: save the whole world before quitting\n";
}

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    auto fail = [](std::string msg) { return ParseResult{std::nullopt, std::move(msg)}; };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            cl.help = true;
        } else if (a == "--headless") {
            cl.headless = true;
        } else if (a == "--view") {
            cl.view = true;
        } else if (a == "--screenshot") {
            if (!value(v) || v.empty()) return fail("kavelt: --screenshot needs a file name");
            cl.screenshot = v;
        } else if (a == "--frames") {
            if (!value(v)) return fail("kavelt: --frames needs a number of frames");
            if (!ParseCount(v, cl.frames))
                return fail("kavelt: --frames: \"" + v + "\" is not a whole number of 0 or more");
        } else if (a == "--data") {
            if (!value(v) || v.empty()) return fail("kavelt: --data needs a folder");
            cl.dataFolder = v;
        } else if (a == "--world") {
            if (!value(v)) return fail("kavelt: --world needs a world name");
            if (!ValidWorldName(v))
                return fail("kavelt: --world: \"" + v + "\" cannot be a world name (no slashes, not . or ..)");
            cl.world = v;
        } else if (a == "--at") {
            if (!value(v)) return fail("kavelt: --at needs a position X,Y,Z");
            std::array<float, 3> pos{};
            if (!ParsePosition(v, pos)) return fail("kavelt: --at: \"" + v + "\" is not a position X,Y,Z");
            cl.at = pos;
        } else if (a == "--save-at-exit") {
            cl.saveAtExit = true;
        } else {
            return fail("kavelt: unknown option \"" + a + "\" (see kavelt --help)");
        }
    }
    if (cl.view && cl.headless) return fail("kavelt: --view opens a window; it cannot be combined with --headless");
    if (cl.screenshot && !cl.view) return fail("kavelt: --screenshot needs --view");
    if (cl.screenshot && cl.frames < 1) return fail("kavelt: --screenshot needs --frames N (1 or more)");
    if (!cl.headless && cl.saveAtExit) return fail("kavelt: --save-at-exit needs --headless");
    if (!cl.headless && !cl.view && cl.at) return fail("kavelt: --at needs --headless or --view");
    return {cl, {}};
}

}  // namespace kv
