// Runs in a window under a virtual X server (skipped without xvfb-run): the game scene with a
// screenshot, an input script's screenshot and quit, and the start view from --look.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/Picture.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using test::Picture;
Picture Load(const std::string& path) { return test::LoadPicture(path); }

struct WindowedRunTest : testing::Test {
    std::string dir;
    void SetUp() override {
        if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
        dir = testing::TempDir() + "kavelt_win_" + std::to_string(getpid()) + "_" +
              testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir + "/assets");
        // A small world: spawn distance 3, and a seed known to show open ground from (8, 40, 8).
        fs::copy_file(std::string(KAVELT_ASSETS_DIR) + "/blocks.json", dir + "/assets/blocks.json");
        std::string engine = ReadFile(std::string(KAVELT_ASSETS_DIR) + "/engine.json");
        const std::string key = "\"chunkSpawnDistance\": ";
        if (std::size_t at = engine.find(key); at != std::string::npos)
            engine.replace(at + key.size(), engine.find(',', at) - at - key.size(), "3");
        std::ofstream(dir + "/assets/engine.json") << engine;
        fs::create_directories(dir + "/Worlds/w");
        std::ofstream(dir + "/Worlds/w/seed") << "100";
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }
    int Kavelt(const std::string& args) {
        const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 KAVELT_RANDOM_SEED=1 KAVELT_ASSETS='" + dir +
                                "/assets' timeout 100 xvfb-run -a -s '-screen 0 1280x720x24' '" +
                                std::string(KAVELT_BIN_DIR) + "/kavelt' --data '" + dir + "/data' --world w " + args +
                                " >'" + dir + "/log.txt' 2>&1";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(WindowedRunTest, TheGameInAWindowTakesAScreenshot) {
    ASSERT_EQ(Kavelt("--screenshot '" + dir + "/game.png' --frames 60"), 0) << ReadFile(dir + "/log.txt");
    Picture p = Load(dir + "/game.png");
    EXPECT_EQ(p.width, 1280) << ReadFile(dir + "/log.txt");
    EXPECT_EQ(p.height, 720);
}

TEST_F(WindowedRunTest, AScriptTakesAScreenshotAndQuits) {
    std::ofstream(dir + "/s.txt") << "at 1 key down W\nat 30 screenshot \"" << dir << "/at30.png\"\nat 45 quit\n";
    ASSERT_EQ(Kavelt("--view --frames 600 --input-script '" + dir + "/s.txt' --report '" + dir + "/r.json'"), 0)
        << ReadFile(dir + "/log.txt");
    EXPECT_EQ(Load(dir + "/at30.png").width, 1280) << ReadFile(dir + "/log.txt");
    EXPECT_EQ(nlohmann::json::parse(ReadFile(dir + "/r.json"))["frames"], 45);
}

TEST_F(WindowedRunTest, LookSetsTheViewersStartView) {
    // The ground must be meshed for the first picture; on a slow machine that takes a few seconds.
    ASSERT_EQ(Kavelt("--view --at 8,40,8 --screenshot '" + dir + "/down.png' --frames 400"), 0);
    ASSERT_EQ(Kavelt("--view --at 8,40,8 --look 45,-60 --screenshot '" + dir + "/up.png' --frames 90"), 0);
    Picture down = Load(dir + "/down.png"), up = Load(dir + "/up.png");
    ASSERT_EQ(down.height, 720);
    ASSERT_EQ(up.height, 720);
    // The default view looks down onto the ground; looking 60 degrees up the middle row is sky.
    EXPECT_LT(down.SkyInRow(360), 0.5);
    EXPECT_GT(up.SkyInRow(360), 0.95);
}

}  // namespace
}  // namespace kv
