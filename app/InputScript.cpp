/*
 * Turns the text of an input script into a list of events sorted by frame. ParseInputScript takes
 * the text line by line; ParseScriptLine splits a line into words, checks the "at FRAME" part and
 * hands the remaining words to the reader that the action's name selects in a table. Readers fill
 * in the event and return an error text, empty on success. The first error ends the parse and
 * reaches the caller with its file name and line number.
 */
#include "app/InputScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <sstream>

#include "platform/Input.h"

namespace kv {
namespace {

// Words of a line; a double-quoted word may hold spaces and '#'. Stops at a comment.
bool Split(const std::string& line, std::vector<std::string>& words, std::string& error) {
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            // There is no escape character: the next quote ends the word. An empty pair of quotes
            // still adds an empty word, so the readers that take a name or text test for it.
            const std::size_t close = line.find('"', i + 1);
            if (close == std::string::npos) {
                error = "a quote is not closed";
                return false;
            }
            words.push_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            // A bare word also ends at a quote or '#', not just at a blank: W#run gives W and a
            // comment, and a"b c" gives the two words a and b c.
            std::size_t end = line.find_first_of(" \t\r#\"", i);
            if (end == std::string::npos) end = line.size();
            words.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return true;
}

// The whole word must be a number, so 12px fails because the parse stops before its end.
// from_chars accepts inf and nan as floats, hence the last test.
bool Number(const std::string& text, float& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

// Whole numbers from 1 up: 0 and -3 fail the range test, and 1.5 fails because the parse stops at
// the point.
bool Frame(const std::string& text, std::int64_t& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= 1;
}

ScriptLine Error(std::string message) { return {std::nullopt, std::move(message)}; }

using Kind = ScriptEvent::Kind;
using Words = std::vector<std::string>;

// Each action reads the words after "at FRAME ACTION" into the event; it returns an error or "".
using Reader = std::string (*)(const Words& args, ScriptEvent& e);

std::string ReadKey(const Words& a, ScriptEvent& e) {
    if (a.size() != 2 || (a[0] != "down" && a[0] != "up")) return "key needs down or up and a key name: key down W";
    e.kind = a[0] == "down" ? Kind::KeyDown : Kind::KeyUp;
    e.key = Input::KeyFromName(a[1]);
    e.text = a[1];
    // A key code of 0 means the name was not recognised.
    if (e.key == 0) return "\"" + a[1] + "\" is not an SDL key name (W, Space, Escape, 1, F1, Up, \"Left Shift\" ...)";
    return {};
}

std::string ReadTarget(const Words& a, ScriptEvent& e, Kind kind, const char* verb) {
    if (a.size() != 1 || a[0].empty())
        return std::string(verb) + " needs one name (label text, object name or tag; quote names with spaces)";
    e.kind = kind;
    e.text = a[0];
    return {};
}
std::string ReadPress(const Words& a, ScriptEvent& e) { return ReadTarget(a, e, Kind::Press, "press"); }
std::string ReadRelease(const Words& a, ScriptEvent& e) { return ReadTarget(a, e, Kind::Release, "release"); }

// The caller must have checked that a[from] and a[from + 1] exist. The point is set only when both
// numbers parse, so a failure leaves it empty.
std::string ReadPoint(const Words& a, std::size_t from, std::optional<glm::vec2>& at) {
    glm::vec2 p;
    if (!Number(a[from], p.x) || !Number(a[from + 1], p.y))
        return "\"" + a[from] + " " + a[from + 1] + "\" is not a pixel X Y";
    at = p;
    return {};
}

std::string ReadMouse(const Words& a, ScriptEvent& e) {
    const char* usage = "mouse needs down or up, left or right, and maybe a pixel X Y: mouse down left 640 360";
    // The size is tested first, so a[0] and a[1] are read only when they exist. Three words, a
    // button with only an X, are refused.
    if ((a.size() != 2 && a.size() != 4) || (a[0] != "down" && a[0] != "up") || (a[1] != "left" && a[1] != "right"))
        return usage;
    e.kind = a[0] == "down" ? Kind::MouseDown : Kind::MouseUp;
    e.button = a[1] == "left" ? 0 : 1;
    // With four words the pixel starts at index 2. With two the point stays empty, which stands
    // for the screen centre.
    return a.size() == 4 ? ReadPoint(a, 2, e.at) : std::string();
}

std::string ReadTap(const Words& a, ScriptEvent& e) {
    if (a.size() != 2) return "tap needs a pixel X Y";
    e.kind = Kind::Tap;
    return ReadPoint(a, 0, e.at);
}

std::string ReadLook(const Words& a, ScriptEvent& e) {
    if (a.size() != 2) return "look needs two numbers DX DY";
    e.kind = Kind::Look;
    if (!Number(a[0], e.delta.x) || !Number(a[1], e.delta.y))
        return "\"" + a[0] + " " + a[1] + "\" is not a look movement DX DY";
    return {};
}

std::string ReadScreenshot(const Words& a, ScriptEvent& e) {
    if (a.size() != 1 || a[0].empty()) return "screenshot needs one file name";
    e.kind = Kind::Screenshot;
    e.text = a[0];
    return {};
}

std::string ReadType(const Words& a, ScriptEvent& e) {
    if (a.size() != 1 || a[0].empty()) return "type needs the text to type (quote text with spaces)";
    e.kind = Kind::Type;
    e.text = a[0];
    return {};
}

std::string ReadQuit(const Words& a, ScriptEvent& e) {
    if (!a.empty()) return "quit takes nothing after it";
    e.kind = Kind::Quit;
    return {};
}

// The table is built on the first call and shared afterwards. A new action needs a row here and
// its name in the list of actions in ParseScriptLine, which is written out by hand for the error
// messages.
const std::map<std::string, Reader>& Readers() {
    static const std::map<std::string, Reader> readers = {
        {"key", ReadKey},   {"press", ReadPress}, {"release", ReadRelease},       {"mouse", ReadMouse},
        {"tap", ReadTap},   {"look", ReadLook},   {"screenshot", ReadScreenshot}, {"quit", ReadQuit},
        {"type", ReadType},
    };
    return readers;
}

}  // namespace

ScriptLine ParseScriptLine(const std::string& line) {
    Words w;
    std::string error;
    if (!Split(line, w, error)) return Error(error);
    // A blank or comment line gives neither an event nor an error, and ParseInputScript passes
    // over it.
    if (w.empty()) return {};
    const std::string actions = "key, press, release, mouse, tap, look, type, screenshot, quit";
    // Three words are the minimum, so w[1] and w[2] exist below.
    if (w[0] != "at" || w.size() < 3) return Error("a line is \"at FRAME\" and an action: " + actions);
    ScriptEvent e;
    if (!Frame(w[1], e.frame)) return Error("\"" + w[1] + "\" is not a frame number (frames count from 1)");
    auto reader = Readers().find(w[2]);
    if (reader == Readers().end()) return Error("\"" + w[2] + "\" is not an action (" + actions + ")");
    // The reader sees only what follows the action: "at 5 key down W" passes down and W, and "at 9
    // quit" passes an empty list. On an error the half-filled event is dropped.
    if (std::string err = reader->second(Words(w.begin() + 3, w.end()), e); !err.empty()) return Error(err);
    return {e, {}};
}

InputScript ParseInputScript(const std::string& text, const std::string& fileName) {
    InputScript script;
    std::istringstream in(text);
    std::string line;
    // Blank and comment lines are counted too, so the number matches what an editor shows.
    for (int number = 1; std::getline(in, line); ++number) {
        ScriptLine parsed = ParseScriptLine(line);
        if (!parsed.error.empty()) {
            // Events read before the error are dropped, so a failed script never holds a partial
            // list.
            script.events.clear();
            script.error = fileName + ":" + std::to_string(number) + ": " + parsed.error;
            return script;
        }
        if (parsed.event) {
            parsed.event->line = number;
            script.events.push_back(*parsed.event);
        }
    }
    // ScriptPlayer stops at the first event that is not yet due, so an early event behind a later
    // one would be held up. The sort must be stable: a key down and its key up may share a frame,
    // and swapping them would change the input.
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return script;
}

}  // namespace kv
