#include "app/CommandLine.h"

#include <charconv>

namespace kv {
namespace {

bool ParseCount(const std::string& text, std::int64_t& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

}  // namespace

std::string UsageText() {
    return "Usage: kavelt [options]\n"
           "  --help            show this text\n"
           "  --data DIR        use DIR as the persistent data folder\n"
           "                    (default: $KAVELT_DATA, else $XDG_DATA_HOME/kavelt/data,\n"
           "                    else ~/.local/share/kavelt/data)\n"
           "  --headless        run the game scene without a window\n"
           "  --frames N        run N frames, then quit\n";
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
        } else if (a == "--frames") {
            if (!value(v)) return fail("kavelt: --frames needs a number of frames");
            if (!ParseCount(v, cl.frames))
                return fail("kavelt: --frames: \"" + v + "\" is not a whole number of 0 or more");
        } else if (a == "--data") {
            if (!value(v) || v.empty()) return fail("kavelt: --data needs a folder");
            cl.dataFolder = v;
        } else {
            return fail("kavelt: unknown option \"" + a + "\" (see kavelt --help)");
        }
    }
    return {cl, {}};
}

}  // namespace kv
