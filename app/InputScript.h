#pragma once
// Input scripts: one event per line, fed into Input at the start of its frame, so components see
// them as they see a keyboard, a mouse or a finger. `#` starts a comment; names with spaces go in
// double quotes.
//
//   at FRAME key down|up KEY             an SDL key name: W, Space, Escape, 1, F, Up, "Left Shift"
//   at FRAME press WHAT                  pointer down at the centre of the visible UI element
//   at FRAME release WHAT                ... or up; WHAT is its label text, object name or tag
//   at FRAME mouse down|up left|right [X Y]   a button at a pixel (default: the screen centre)
//   at FRAME tap X Y                     a finger down and up at a pixel
//   at FRAME look DX DY                  look-axis movement ("Mouse X", "Mouse Y") for one frame
//   at FRAME type TEXT                   typed text, for the focused text field
//   at FRAME screenshot FILE             a PNG of that frame (in a window)
//   at FRAME quit
//
// Frames count from 1. Pixels count from the top left of the screen, as in a screenshot.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace kv {

struct ScriptEvent {
    enum class Kind { KeyDown, KeyUp, Press, Release, MouseDown, MouseUp, Tap, Look, Type, Screenshot, Quit };
    std::int64_t frame = 0;
    Kind kind = Kind::Quit;
    int line = 0;                   // in the script file, from 1
    int key = 0;                    // KeyDown, KeyUp: the SDL key code
    std::string text;               // Press, Release: WHAT; Type: the text; Screenshot: the file; keys: the name
    int button = 0;                 // MouseDown, MouseUp: 0 left, 1 right
    std::optional<glm::vec2> at;    // mouse and tap pixels; none: the screen centre
    glm::vec2 delta{0};             // Look
};

// One line: an event, nothing (blank or comment), or an error saying what is wrong.
struct ScriptLine {
    std::optional<ScriptEvent> event;
    std::string error;
};
ScriptLine ParseScriptLine(const std::string& line);

// A whole script: the events in frame order (file order within a frame), or the first error as
// "FILE:LINE: message".
struct InputScript {
    std::vector<ScriptEvent> events;
    std::string error;
    bool ok() const { return error.empty(); }
};
InputScript ParseInputScript(const std::string& text, const std::string& fileName);

// A script larger than this is refused unread: half a million lines, far more than a run plays.
constexpr std::size_t kLargestInputScript = 16 * 1024 * 1024;

}  // namespace kv
