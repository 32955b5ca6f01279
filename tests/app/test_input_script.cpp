// The input-script grammar: a table of good lines with what they become, a table of bad lines
// with what is said about them, and whole scripts.
#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include "app/InputScript.h"

namespace kv {
namespace {

using Kind = ScriptEvent::Kind;

TEST(InputScriptLine, GoodLines) {
    // Only line, frame and kind are given in every row. The defaults stand for what the parser
    // must leave in the fields an action does not use, since the loop compares all of them.
    struct Case {
        std::string line;
        // 64 bits wide: the last row uses frame 9000000000, which does not fit in 32.
        std::int64_t frame;
        Kind kind;
        int key = 0;
        std::string text = {};
        int button = 0;
        // Optional, so that a mouse action without a pixel differs from one at 0 0.
        std::optional<glm::vec2> at = {};
        glm::vec2 delta{0};
    };
    // "W" and "w" give the same key code, as SDL uses the lower-case letter, while text keeps the
    // spelling of the script. Left is button 0 and right is 1. A # inside quotes belongs to the
    // name; after the closing quote it starts a comment.
    for (const Case& c : std::vector<Case>{
             {"at 1 key down W", 1, Kind::KeyDown, 'w', "W"},
             {"at 2 key up w", 2, Kind::KeyUp, 'w', "w"},
             {"at 3 key down Space", 3, Kind::KeyDown, ' ', "Space"},
             {"at 4 key down Escape", 4, Kind::KeyDown, 27, "Escape"},
             {"at 5 key down 1", 5, Kind::KeyDown, '1', "1"},
             {"at 6 key down F", 6, Kind::KeyDown, 'f', "F"},
             {"at 7 key down Up", 7, Kind::KeyDown, SDLK_UP, "Up"},
             {"at 8 key down \"Left Shift\"", 8, Kind::KeyDown, SDLK_LSHIFT, "Left Shift"},
             {"at 9 press Jump", 9, Kind::Press, 0, "Jump"},
             {"at 10 press \"Main menu\"", 10, Kind::Press, 0, "Main menu"},
             {"at 11 release \"#1 slot\"  # a comment after a quoted name", 11, Kind::Release, 0, "#1 slot"},
             {"at 12 mouse down left", 12, Kind::MouseDown, 0, "", 0},
             {"at 13 mouse up right 10 20.5", 13, Kind::MouseUp, 0, "", 1, glm::vec2(10, 20.5f)},
             {"at 14 tap 640 360", 14, Kind::Tap, 0, "", 0, glm::vec2(640, 360)},
             {"at 15 look -3 1.5", 15, Kind::Look, 0, "", 0, std::nullopt, {-3, 1.5f}},
             {"at 16 screenshot shots/a.png", 16, Kind::Screenshot, 0, "shots/a.png"},
             {"at 17 screenshot \"my shot.png\"", 17, Kind::Screenshot, 0, "my shot.png"},
             {"at 18 quit", 18, Kind::Quit},
             {"   at 19\tquit   ", 19, Kind::Quit},
             {"at 9000000000 quit", 9000000000, Kind::Quit},
         }) {
        ScriptLine r = ParseScriptLine(c.line);
        // Must stop the test here, because the event is dereferenced below.
        ASSERT_TRUE(r.event) << c.line << ": " << r.error;
        EXPECT_EQ(r.error, "") << c.line;
        const ScriptEvent& e = *r.event;
        EXPECT_EQ(e.frame, c.frame) << c.line;
        EXPECT_EQ(e.kind, c.kind) << c.line;
        EXPECT_EQ(e.key, c.key) << c.line;
        EXPECT_EQ(e.text, c.text) << c.line;
        EXPECT_EQ(e.button, c.button) << c.line;
        // Two optionals are equal when both are empty or both hold the same pixel, so this also
        // catches a pixel that was not in the line.
        EXPECT_EQ(e.at, c.at) << c.line;
        EXPECT_EQ(e.delta, c.delta) << c.line;
    }
}

TEST(InputScriptLine, BlankLinesAndCommentsAreNothing) {
    // The lone "\r" is what is left of an empty line with Windows line ends once the text is split
    // at "\n".
    for (const char* line : {"", "   ", "\t", "# at 1 quit", "   # indented comment", "\r"}) {
        ScriptLine r = ParseScriptLine(line);
        // Neither an event nor an error: a line to skip must be told apart from a good line and
        // from a bad one.
        EXPECT_FALSE(r.event) << line;
        EXPECT_EQ(r.error, "") << line;
    }
}

TEST(InputScriptLine, BadLinesSayWhatIsWrong) {
    // The messages are compared in full, so a new action in the parser has to be added here in the
    // same order.
    const std::string actions = "key, press, release, mouse, tap, look, type, screenshot, quit";
    struct Case {
        std::string line, error;
    };
    // Word counts and values fail differently: "mouse down left 10" gets the usage text, while
    // "mouse down left a b" has the right count and is told that "a b" is no pixel. Frames must be
    // whole numbers from 1. nan and inf are refused although number parsers commonly accept them,
    // and an unquoted Left Shift fails because it is two words.
    for (const Case& c : std::vector<Case>{
             {"quit", "a line is \"at FRAME\" and an action: " + actions},
             {"at 5", "a line is \"at FRAME\" and an action: " + actions},
             {"after 5 quit", "a line is \"at FRAME\" and an action: " + actions},
             {"at x quit", "\"x\" is not a frame number (frames count from 1)"},
             {"at 0 quit", "\"0\" is not a frame number (frames count from 1)"},
             {"at -4 quit", "\"-4\" is not a frame number (frames count from 1)"},
             {"at 2.5 quit", "\"2.5\" is not a frame number (frames count from 1)"},
             {"at 3 jump", "\"jump\" is not an action (" + actions + ")"},
             {"at 3 quit now", "quit takes nothing after it"},
             {"at 3 key W", "key needs down or up and a key name: key down W"},
             {"at 3 key press W", "key needs down or up and a key name: key down W"},
             {"at 3 key down", "key needs down or up and a key name: key down W"},
             {"at 3 key down Nope", "\"Nope\" is not an SDL key name (W, Space, Escape, 1, F1, Up, \"Left Shift\" ...)"},
             {"at 3 key down Left Shift", "key needs down or up and a key name: key down W"},
             {"at 3 press", "press needs one name (label text, object name or tag; quote names with spaces)"},
             {"at 3 press Main menu", "press needs one name (label text, object name or tag; quote names with spaces)"},
             {"at 3 release \"\"", "release needs one name (label text, object name or tag; quote names with spaces)"},
             {"at 3 press \"Main menu", "a quote is not closed"},
             {"at 3 mouse down", "mouse needs down or up, left or right, and maybe a pixel X Y: mouse down left 640 360"},
             {"at 3 mouse down middle", "mouse needs down or up, left or right, and maybe a pixel X Y: mouse down left 640 360"},
             {"at 3 mouse down left 10", "mouse needs down or up, left or right, and maybe a pixel X Y: mouse down left 640 360"},
             {"at 3 mouse down left a b", "\"a b\" is not a pixel X Y"},
             {"at 3 tap 10", "tap needs a pixel X Y"},
             {"at 3 tap 10 nan", "\"10 nan\" is not a pixel X Y"},
             {"at 3 look 1", "look needs two numbers DX DY"},
             {"at 3 look 1 inf", "\"1 inf\" is not a look movement DX DY"},
             {"at 3 screenshot", "screenshot needs one file name"},
             {"at 3 screenshot a.png b.png", "screenshot needs one file name"},
         }) {
        ScriptLine r = ParseScriptLine(c.line);
        // A bad line must not yield a half-filled event along with its message.
        EXPECT_FALSE(r.event) << c.line;
        EXPECT_EQ(r.error, c.error) << c.line;
    }
}

TEST(InputScript, EventsComeInFrameOrderAndKnowTheirLines) {
    InputScript s = ParseInputScript("# walk, then turn\n"
                                     "at 30 key up W\n"
                                     "\n"
                                     "at 1 key down W\n"
                                     "at 30 look 5 0\n"
                                     "at 2 press Jump\n",
                                     "walk.txt");
    ASSERT_TRUE(s.ok()) << s.error;
    // An assertion, not an expectation, because the checks below index up to 3.
    ASSERT_EQ(s.events.size(), 4u);
    EXPECT_EQ(s.events[0].frame, 1);
    EXPECT_EQ(s.events[0].line, 4);
    EXPECT_EQ(s.events[1].frame, 2);
    EXPECT_EQ(s.events[1].line, 6);
    // Within a frame, file order.
    EXPECT_EQ(s.events[2].kind, Kind::KeyUp);
    EXPECT_EQ(s.events[2].line, 2);
    EXPECT_EQ(s.events[3].kind, Kind::Look);
    EXPECT_EQ(s.events[3].line, 5);
}

TEST(InputScript, TheFirstBadLineIsNamedWithTheFile) {
    InputScript s = ParseInputScript("at 1 key down W\r\nat 2 key down Nope\nat x quit\n", "walk.txt");
    EXPECT_FALSE(s.ok());
    // One bad line voids the whole script, so the good first line leaves no event behind.
    EXPECT_TRUE(s.events.empty());
    EXPECT_EQ(s.error, "walk.txt:2: \"Nope\" is not an SDL key name (W, Space, Escape, 1, F1, Up, \"Left Shift\" ...)");
    // An empty script is valid; it simply has no events.
    EXPECT_TRUE(ParseInputScript("", "empty.txt").ok());
}

}  // namespace
}  // namespace kv
