/*
 * Checks how the command line for windowed runs is parsed, without starting the game.
 * ParseCommandLine gives back either filled options or an error text. The tests look at one valid
 * line, at a table of refused combinations with their exact messages, and at the usage text.
 */
#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace kv {
namespace {

TEST(ViewCommandLine, ViewWithScreenshotAndPosition) {
    ParseResult r = ParseCommandLine({"--view", "--world", "demo", "--at", "8,40,8", "--screenshot", "a.png",
                                      "--frames", "30"});
    // The options are optional and are dereferenced below, so a failed parse has to end the test
    // here.
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_TRUE(r.options->view);
    EXPECT_FALSE(r.options->headless);
    EXPECT_EQ(r.options->screenshot, "a.png");
    EXPECT_EQ(r.options->frames, 30);
    EXPECT_EQ(r.options->at, (std::array<float, 3>{8, 40, 8}));
}

TEST(ViewCommandLine, Mistakes) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--view", "--headless"}, "kavelt: --view opens a window; it cannot be combined with --headless"},
        {{"--headless", "--screenshot", "a.png", "--frames", "3"},
         "kavelt: --screenshot needs a window; it cannot be combined with --headless"},
        {{"--view", "--screenshot", "a.png"}, "kavelt: --screenshot needs --frames N (1 or more)"},
        {{"--view", "--screenshot", "a.png", "--frames", "0"}, "kavelt: --screenshot needs --frames N (1 or more)"},
        {{"--view", "--screenshot"}, "kavelt: --screenshot needs a file name"},
        {{"--view", "--save-at-exit"}, "kavelt: --save-at-exit needs --headless"},
    };
    // Each refused line must leave the options empty and give its message word for word. A frame
    // count of 0 gets the same message as a missing one. The expected text is also printed on
    // failure, to tell which row broke.
    for (const Case& c : cases) {
        ParseResult r = ParseCommandLine(c.args);
        EXPECT_FALSE(r.options) << c.error;
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(ViewCommandLine, UsageNamesTheNewFlags) {
    EXPECT_NE(UsageText().find("--view"), std::string::npos);
    EXPECT_NE(UsageText().find("--screenshot FILE"), std::string::npos);
}

}  // namespace
}  // namespace kv
