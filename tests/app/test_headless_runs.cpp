// Whole headless runs in new processes: fixed-step time, the run report read back, input
// scripts that stop before frame 1 or at a press that finds nothing.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace kv {
namespace {

namespace fs = std::filesystem;

// Both output streams are kept as text; a test that wants the run report reads it from its own
// folder.
struct Outcome {
    int exitCode;
    std::string out, err;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test works in a folder of its own, emptied before and after, so files left by an aborted
// run with the same process id cannot count.
struct HeadlessRunTest : testing::Test {
    std::string dir;
    void SetUp() override {
        dir = testing::TempDir() + "kavelt_app_" + std::to_string(getpid()) + "_" +
              testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Returns the full path because tests need it twice: on the command line and inside the error
    // text they expect.
    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(dir + "/" + name) << text;
        return dir + "/" + name;
    }
    Outcome Kavelt(const std::string& args) {
        // args is not quoted here, so callers put single quotes around their paths. Each run
        // overwrites out.txt and err.txt, so the texts belong to that run alone.
        const std::string cmd = "timeout 120 '" + std::string(KAVELT_BIN_DIR) + "/kavelt' --data '" + dir +
                                "/data' " + args + " >'" + dir + "/out.txt' 2>'" + dir + "/err.txt'";
        const int status = std::system(cmd.c_str());
        // Only a normal exit has an exit code to read; anything else becomes -1, which no test
        // here expects.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir + "/out.txt"), ReadFile(dir + "/err.txt")};
    }
};

TEST_F(HeadlessRunTest, SixHundredFramesAreTenSecondsOfPlay) {
    Outcome r = Kavelt("--headless --world timed --frames 600 --report '" + dir + "/report.json'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    nlohmann::json report = nlohmann::json::parse(ReadFile(dir + "/report.json"));
    EXPECT_EQ(report["frames"], 600);
    // Time moves by a fixed step of 1/60 second, not by the clock: 600 / 60 = 10. The tolerance
    // only absorbs the rounding of the sum.
    EXPECT_NEAR(report["gameSeconds"].get<double>(), 10.0, 1e-9);
}

// A save that cannot write everything is never a quiet exit: one line on stderr says what was not
// saved, and the exit code is 1. Region (0, 0, 0), where both runs load chunks, is a folder here.
TEST_F(HeadlessRunTest, AFailedSaveAtQuitOrAtExitExitsOneAndSaysWhat) {
    struct Case {
        const char* args;
        const char* line;
    };
    // The first case runs out of frames without the flag and the second asks for --save-at-exit;
    // each path has its own message.
    for (const Case& c : {Case{"--headless --world blocked --frames 200", "kavelt: the world was not saved at quit: "},
                          Case{"--headless --world blocked --at 0,40,0 --frames 60 --save-at-exit",
                               "kavelt: --save-at-exit: not saved: "}}) {
        // Both cases use the same world name, so whatever the first run managed to write must go
        // before the second starts.
        fs::remove_all(dir + "/Worlds");
        // A folder where the region file belongs makes the write fail for every user, whereas
        // permission bits would not stop root.
        fs::create_directories(dir + "/Worlds/blocked/0,0,0,.region");
        std::ofstream(dir + "/Worlds/blocked/seed") << "77";
        Outcome r = Kavelt(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.line), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find("0,0,0"), std::string::npos) << "names the region: " << r.err;
    }
}

TEST_F(HeadlessRunTest, TheReportDescribesTheWorldItRan) {
    Outcome r = Kavelt("--headless --world reported --at 0,40,0 --frames 120 --report '" + dir + "/report.json'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    nlohmann::json report = nlohmann::json::parse(ReadFile(dir + "/report.json"));
    EXPECT_EQ(report["frames"], 120);
    const nlohmann::json& world = report["world"];
    EXPECT_EQ(world["name"], "reported");
    EXPECT_EQ(world["folder"], fs::path(dir + "/Worlds/reported").lexically_normal().string());
    // The seed the report names is the one the world folder holds.
    ASSERT_TRUE(world["seed"].is_number()) << report.dump();
    EXPECT_EQ(std::to_string(world["seed"].get<int>()), ReadFile(dir + "/Worlds/reported/seed"));
    EXPECT_GT(world["chunksLoaded"].get<int>(), 0);
    EXPECT_TRUE(report["player"].is_null());
    EXPECT_EQ(report["creatures"], (nlohmann::json{{"tame", 0}, {"hostile", 0}, {"grounded", 0}, {"hidden", 0}}));
    // Nothing is left beside the report (it is written through a temporary file).
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir)) files += e.path().filename().string().find("report") == 0;
    EXPECT_EQ(files, 1);
}

TEST_F(HeadlessRunTest, ABadScriptLineStopsBeforeFrameOneWithExitTwo) {
    // The bad key name is on the third line. The comment above it counts as a line, hence the
    // ":3:" expected below.
    const std::string script = Write("walk.txt", "at 1 key down W\n# fine so far\nat 10 key down Nope\nat 20 quit\n");
    Outcome r = Kavelt("--headless --frames 60 --report '" + dir + "/report.json' --input-script '" + script + "'");
    EXPECT_EQ(r.exitCode, 2);
    // The whole of stderr is compared, so one message and nothing else may be printed.
    EXPECT_EQ(r.err, "kavelt: " + script +
                         ":3: \"Nope\" is not an SDL key name (W, Space, Escape, 1, F1, Up, \"Left Shift\" ...)\n");
    EXPECT_FALSE(fs::exists(dir + "/report.json")) << "no frame ran";
    EXPECT_FALSE(fs::exists(dir + "/data/kavelt.log")) << "nothing started";
}

TEST_F(HeadlessRunTest, AMissingScriptIsExitTwo) {
    // The script file is never written, so the run must fail on opening it.
    Outcome r = Kavelt("--headless --frames 5 --input-script '" + dir + "/none.txt'");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("kavelt: --input-script: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("none.txt"), std::string::npos) << r.err;
}

TEST_F(HeadlessRunTest, AScriptQuitsAtItsFrameAndScreenshotsAreOneLogLine) {
    // The quit at frame 40 wins over --frames 600, and the report then counts 40 frames.
    const std::string script = Write("s.txt", "at 3 screenshot shot.png\nat 40 quit\n");
    Outcome r = Kavelt("--headless --frames 600 --report '" + dir + "/report.json' --input-script '" + script + "'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(ReadFile(dir + "/report.json"))["frames"], 40);
    EXPECT_NE(r.err.find(script + ":1: no picture is taken without a window (screenshot shot.png)"), std::string::npos)
        << r.err;
    // The script gives a relative name, and the child process inherits this test's working
    // directory, so a picture would appear there.
    EXPECT_FALSE(fs::exists("shot.png"));
}

TEST_F(HeadlessRunTest, APressThatFindsNothingStopsTheRunNamingTheLine) {
    // Frame 2 is still in the title, where no element has this label.
    const std::string script = Write("p.txt", "at 2 press \"Main menu\"\n");
    Outcome r = Kavelt("--headless --frames 60 --report '" + dir + "/report.json' --input-script '" + script + "'");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("kavelt: " + script + ":1: no visible UI element has the label, name or tag \"Main menu\""),
              std::string::npos)
        << r.err;
    // The report still tells where it stopped.
    EXPECT_EQ(nlohmann::json::parse(ReadFile(dir + "/report.json"))["frames"], 2);
}

TEST_F(HeadlessRunTest, AReportThatCannotBeWrittenIsExitOne) {
    // The parent folders do not exist and must not be assumed: three frames run without trouble,
    // so the exit code comes from the report alone.
    Outcome r = Kavelt("--headless --frames 3 --report '" + dir + "/no/such/folder/report.json'");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("kavelt: --report: "), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kv
