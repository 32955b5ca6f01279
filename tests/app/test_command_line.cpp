#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/CommandLine.h"

namespace kv {
namespace {

struct ProcessRun {
    int exitCode;
    std::string stderrText;
};

// Runs the built game binary with the given arguments.
ProcessRun RunKavelt(const std::string& args) {
    // ctest runs tests in parallel: each run gets its own file.
    static int runs = 0;
    std::string errFile = testing::TempDir() + "kavelt_stderr_" + std::to_string(getpid()) + "_" +
                          std::to_string(++runs) + ".txt";
    std::string cmd = std::string(KAVELT_BIN_DIR) + "/kavelt " + args + " 2>" + errFile + " >/dev/null";
    int status = std::system(cmd.c_str());
    ProcessRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, {}};
    if (std::FILE* f = std::fopen(errFile.c_str(), "r")) {
        char buf[4096];
        std::size_t n = std::fread(buf, 1, sizeof buf, f);
        r.stderrText.assign(buf, n);
        std::fclose(f);
    }
    std::remove(errFile.c_str());
    return r;
}

TEST(CommandLine, ParsesFlags) {
    ParseResult r = ParseCommandLine({"--headless", "--frames", "120", "--data", "/tmp/k", "--world", "demo",
                                      "--at", "0,40.5,-3", "--save-at-exit"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_TRUE(r.options->headless);
    EXPECT_EQ(r.options->frames, 120);
    EXPECT_EQ(r.options->dataFolder, "/tmp/k");
    EXPECT_EQ(r.options->world, "demo");
    EXPECT_EQ(r.options->at, (std::array<float, 3>{0, 40.5f, -3}));
    EXPECT_TRUE(r.options->saveAtExit);
    EXPECT_FALSE(r.options->workers);  // the pool keeps its size from the hardware
}

TEST(CommandLine, WorkersTakesAThreadCountFromNoneUp) {
    for (int n : {0, 1, 14, kMostWorkers}) {
        ParseResult r = ParseCommandLine({"--workers", std::to_string(n)});
        ASSERT_TRUE(r.options) << r.error;
        EXPECT_EQ(r.options->workers, n);
    }
}

TEST(CommandLine, BadFlagsAndValuesNameTheFlag) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    for (const Case& c : std::vector<Case>{
             {{"--bogus"}, "kavelt: unknown option \"--bogus\" (see kavelt --help)"},
             {{"--frames"}, "kavelt: --frames needs a number of frames"},
             {{"--frames", "-3"}, "kavelt: --frames: \"-3\" is not a whole number of 0 or more"},
             {{"--frames", "12x"}, "kavelt: --frames: \"12x\" is not a whole number of 0 or more"},
             {{"--data"}, "kavelt: --data needs a folder"},
             {{"--headless", "--at", "1,2"}, "kavelt: --at: \"1,2\" is not a position X,Y,Z"},
             {{"--headless", "--at", "1,2,3,4"}, "kavelt: --at: \"1,2,3,4\" is not a position X,Y,Z"},
             {{"--at", "1,2,3"}, "kavelt: --at needs --headless or --view"},
             {{"--save-at-exit"}, "kavelt: --save-at-exit needs --headless"},
             {{"--world", "../escape"}, "kavelt: --world: \"../escape\" cannot be a world name (no slashes, not . or ..)"},
             {{"--world", ".."}, "kavelt: --world: \"..\" cannot be a world name (no slashes, not . or ..)"},
             {{"--workers"}, "kavelt: --workers needs a number of threads"},
             {{"--workers", "-1"}, "kavelt: --workers: \"-1\" is not a whole number from 0 to 256"},
             {{"--workers", "257"}, "kavelt: --workers: \"257\" is not a whole number from 0 to 256"},
             {{"--workers", "two"}, "kavelt: --workers: \"two\" is not a whole number from 0 to 256"},
         }) {
        ParseResult r = ParseCommandLine(c.args);
        EXPECT_FALSE(r.options);
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(CommandLine, ParsesTheScriptReportLookAndClockFlags) {
    ParseResult r = ParseCommandLine({"--headless", "--input-script", "walk.txt", "--report", "out.json", "--look",
                                      "-30.5,15", "--real-time"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->inputScript, "walk.txt");
    EXPECT_EQ(r.options->report, "out.json");
    EXPECT_EQ(r.options->look, (std::array<float, 2>{-30.5f, 15}));
    EXPECT_TRUE(r.options->realTime);
    // The game in a window takes a world, a script, a screenshot and a view too.
    r = ParseCommandLine({"--world", "mine", "--look", "90,-20", "--screenshot", "a.png", "--frames", "5",
                          "--input-script", "s.txt"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_FALSE(r.options->headless);
    EXPECT_FALSE(r.options->view);
    // Values at the edge of the world are still in it.
    r = ParseCommandLine({"--headless", "--at", "1000000,-1000000,1e6", "--look", "360,-90"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->at, (std::array<float, 3>{1e6f, -1e6f, 1e6f}));
}

TEST(CommandLine, RefusesPositionsViewsAndNamesThatBreakTheWorld) {
    const std::string outside = " lies outside the world (X, Y and Z finite, within +-1000000)";
    const std::string world = " cannot be a world name (no slashes, not . or ..)";
    const std::string look = " needs a yaw from -360 to 360 and a pitch from -90 to 90";
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    for (const Case& c : std::vector<Case>{
             {{"--headless", "--at", "nan,40,0"}, "kavelt: --at: \"nan,40,0\"" + outside},
             {{"--headless", "--at", "inf,40,0"}, "kavelt: --at: \"inf,40,0\"" + outside},
             {{"--view", "--at", "0,-inf,0"}, "kavelt: --at: \"0,-inf,0\"" + outside},
             {{"--headless", "--at", "2e7,40,2e7"}, "kavelt: --at: \"2e7,40,2e7\"" + outside},
             {{"--headless", "--at", "0,1000001,0"}, "kavelt: --at: \"0,1000001,0\"" + outside},
             {{"--world", ""}, "kavelt: --world: \"\"" + world},
             {{"--world", " "}, "kavelt: --world: \" \"" + world},
             {{"--world", " \t "}, "kavelt: --world: \" \t \"" + world},
             {{"--look"}, "kavelt: --look needs a view YAW,PITCH"},
             {{"--look", "45"}, "kavelt: --look: \"45\" is not a view YAW,PITCH"},
             {{"--look", "45,10,3"}, "kavelt: --look: \"45,10,3\" is not a view YAW,PITCH"},
             {{"--look", "45,91"}, "kavelt: --look: \"45,91\"" + look},
             {{"--look", "nan,0"}, "kavelt: --look: \"nan,0\"" + look},
             {{"--look", "400,0"}, "kavelt: --look: \"400,0\"" + look},
             {{"--input-script"}, "kavelt: --input-script needs a file name"},
             {{"--input-script", ""}, "kavelt: --input-script needs a file name"},
             {{"--report", ""}, "kavelt: --report needs a file name"},
             {{"--real-time"}, "kavelt: --real-time needs --headless (a window always runs on the wall clock)"},
             {{"--headless", "--screenshot", "a.png", "--frames", "3"},
              "kavelt: --screenshot needs a window; it cannot be combined with --headless"},
         }) {
        ParseResult r = ParseCommandLine(c.args);
        EXPECT_FALSE(r.options) << c.error;
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(CommandLine, HelpListsEveryFlagOnce) {
    const std::string help = UsageText();
    for (const char* flag : {"--help", "--data DIR", "--headless", "--real-time", "--view", "--screenshot FILE",
                             "--frames N", "--world NAME", "--at X,Y,Z", "--look YAW,PITCH", "--input-script FILE",
                             "--report FILE", "--save-at-exit", "--workers N"}) {
        const std::string line = std::string("\n  ") + flag + " ";
        const std::size_t at = help.find(line);
        EXPECT_NE(at, std::string::npos) << flag;
        EXPECT_EQ(help.find(line, at + 1), std::string::npos) << flag;
    }
    // Every flag the help lists is one the parser takes.
    for (const char* flag : {"--help", "--headless", "--real-time", "--view", "--save-at-exit"}) {
        std::vector<std::string> args{flag};
        if (std::string(flag) == "--real-time" || std::string(flag) == "--save-at-exit") args.push_back("--headless");
        EXPECT_TRUE(ParseCommandLine(args).options) << flag;
    }
}

TEST(CommandLine, BinaryExitsWithTwoAndOneLineOnBadInput) {
    ProcessRun r = RunKavelt("--frames nope");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.stderrText, "kavelt: --frames: \"nope\" is not a whole number of 0 or more\n");
    EXPECT_EQ(RunKavelt("--help").exitCode, 0);
    r = RunKavelt("--headless --at nan,40,0");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.stderrText, "kavelt: --at: \"nan,40,0\" lies outside the world (X, Y and Z finite, within +-1000000)\n");
    EXPECT_EQ(RunKavelt("--world ' '").exitCode, 2);
}

TEST(CommandLine, HeadlessRunQuitsCleanlyAndLeavesALogFile) {
    std::string data = testing::TempDir() + "kavelt_headless_data";
    std::filesystem::remove_all(data);
    ProcessRun r = RunKavelt("--headless --frames 120 --data " + data);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_TRUE(std::filesystem::exists(data + "/kavelt.log"));
    std::filesystem::remove_all(data);
}

TEST(CommandLine, WindowSizeAndFullScreen) {
    ParseResult r = ParseCommandLine({"--window", "1024x600", "--fullscreen", "--world", "w"});
    ASSERT_TRUE(r.options) << r.error;
    ASSERT_TRUE(r.options->windowSize);
    EXPECT_EQ(*r.options->windowSize, (std::array<int, 2>{1024, 600}));
    EXPECT_TRUE(r.options->fullscreen);
    r = ParseCommandLine({"--view"});
    ASSERT_TRUE(r.options);
    EXPECT_FALSE(r.options->windowSize);
    EXPECT_FALSE(r.options->fullscreen);
    const std::string windowless =
        "kavelt: --window and --fullscreen need a window; they cannot be combined with --headless, --server or --bots";
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    for (const Case& c : std::vector<Case>{
             {{"--window"}, "kavelt: --window needs a size WIDTHxHEIGHT"},
             {{"--window", "big"}, "kavelt: --window: \"big\" is not a size WIDTHxHEIGHT (each from 1 to 16384)"},
             {{"--window", "0x720"}, "kavelt: --window: \"0x720\" is not a size WIDTHxHEIGHT (each from 1 to 16384)"},
             {{"--window", "1280x720", "--headless"}, windowless},
             {{"--fullscreen", "--headless"}, windowless},
         }) {
        r = ParseCommandLine(c.args);
        EXPECT_FALSE(r.options) << c.args[0];
        EXPECT_EQ(r.error, c.error);
    }
    const std::string help = UsageText();
    EXPECT_NE(help.find("\n  --window WxH "), std::string::npos);
    EXPECT_NE(help.find("\n  --fullscreen "), std::string::npos);
}

}  // namespace
}  // namespace kv
