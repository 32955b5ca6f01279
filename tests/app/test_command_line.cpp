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
         }) {
        ParseResult r = ParseCommandLine(c.args);
        EXPECT_FALSE(r.options);
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(CommandLine, BinaryExitsWithTwoAndOneLineOnBadInput) {
    ProcessRun r = RunKavelt("--frames nope");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.stderrText, "kavelt: --frames: \"nope\" is not a whole number of 0 or more\n");
    EXPECT_EQ(RunKavelt("--help").exitCode, 0);
}

TEST(CommandLine, HeadlessRunQuitsCleanlyAndLeavesALogFile) {
    std::string data = testing::TempDir() + "kavelt_headless_data";
    std::filesystem::remove_all(data);
    ProcessRun r = RunKavelt("--headless --frames 120 --data " + data);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_TRUE(std::filesystem::exists(data + "/kavelt.log"));
    std::filesystem::remove_all(data);
}

}  // namespace
}  // namespace kv
