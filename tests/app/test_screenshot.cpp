// The viewer under a virtual X server: a screenshot of a small world shows sky above and
// textured terrain below. Without a display the game says how to run instead, and exits 1.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "tests/support/Picture.h"
#include <string>

namespace kv {
namespace {

namespace fs = std::filesystem;

int Shell(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A private copy of the content files with a small world around the camera.
std::string SmallWorldAssets(const std::string& dir) {
    fs::create_directories(dir);
    fs::copy_file(std::string(KAVELT_ASSETS_DIR) + "/blocks.json", dir + "/blocks.json",
                  fs::copy_options::overwrite_existing);
    std::string engine = ReadFile(std::string(KAVELT_ASSETS_DIR) + "/engine.json");
    const std::string key = "\"chunkSpawnDistance\": ";
    std::size_t at = engine.find(key);
    if (at != std::string::npos) engine.replace(at + key.size(), engine.find(',', at) - at - key.size(), "3");
    std::ofstream(dir + "/engine.json") << engine;
    return dir;
}

std::string Unique(const std::string& name) {
    return testing::TempDir() + "kavelt_render_" + std::to_string(getpid()) + "_" + name;
}

using test::Picture;
Picture Load(const std::string& path) { return test::LoadPicture(path); }

TEST(Screenshot, SkyAboveTexturedTerrainBelow) {
    if (Shell("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    const std::string assets = SmallWorldAssets(Unique("assets"));
    const std::string data = Unique("data");
    const std::string png = Unique("shot.png");
    const std::string log = Unique("log.txt");
    fs::remove_all(data);
    fs::remove(png);
    // A new world would draw a random seed, and with some seeds a tree fills the top rows: this
    // one is known to show open ground under sky from here. Worlds live beside the data folder.
    const std::string world = "shot_" + std::to_string(getpid());
    const std::string worldFolder = (fs::path(data).parent_path() / "Worlds" / world).string();
    fs::remove_all(worldFolder);
    fs::create_directories(worldFolder);
    std::ofstream(worldFolder + "/seed") << "100";
    // The GL driver keeps allocations for the life of the process; the leak check is for our code.
    const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 KAVELT_RANDOM_SEED=1 KAVELT_ASSETS='" + assets +
                            "' timeout 100 xvfb-run -a -s '-screen 0 1280x720x24' '" + KAVELT_BIN_DIR + "/kavelt' --data '" + data +
                            "' --view --world " + world + " --at 8,40,8 --screenshot '" + png + "' --frames 120 >'" + log +
                            "' 2>&1";
    const int rc = Shell(cmd);
    fs::remove_all(worldFolder);
    ASSERT_EQ(rc, 0) << ReadFile(log);
    Picture p = Load(png);
    ASSERT_GT(p.width, 0) << "no PNG at " << png << "\n" << ReadFile(log);
    EXPECT_EQ(p.width, 1280);
    EXPECT_EQ(p.height, 720);

    // The sky is a bright blue that deepens upward from the background colour (0.55, 0.75, 0.95)
    // at the horizon; the top rows are sky, apart from the frame-rate text.
    const auto isSky = &Picture::IsSky;
    int sky = 0, total = 0;
    for (int y = 20; y < 30; ++y)
        for (int x = 0; x < p.width; ++x, ++total) sky += isSky(p.At(x, y));
    EXPECT_GT(sky, total * 9 / 10);

    // The bottom third is terrain: not sky, with many colours, green surface and brown ground among them.
    std::set<int> colours;
    int green = 0, brown = 0, notSky = 0, lower = 0;
    for (int y = p.height * 2 / 3; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x, ++lower) {
            const unsigned char* c = p.At(x, y);
            colours.insert((c[0] >> 4) << 8 | (c[1] >> 4) << 4 | (c[2] >> 4));
            if (!isSky(c)) ++notSky;
            if (c[1] > c[0] + 20 && c[1] > c[2] + 20) ++green;
            if (c[0] > c[1] + 10 && c[1] > c[2] + 5) ++brown;
        }
    EXPECT_GT(notSky, lower * 3 / 4);
    EXPECT_GE(colours.size(), 20u);
    EXPECT_GT(green, lower / 20);
    EXPECT_GT(brown, 0);
}

TEST(Screenshot, WithoutADisplayOneLineAndExitOne) {
    const std::string data = Unique("nodisplay");
    const std::string log = Unique("nodisplay.txt");
    // Bounded even if a window did open somewhere: a few frames, and a time limit.
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 60 '" +
                            std::string(KAVELT_BIN_DIR) + "/kavelt' --data '" + data +
                            "' --view --world w --frames 300 >/dev/null 2>'" + log + "'";
    EXPECT_EQ(Shell(cmd), 1);
    const std::string text = ReadFile(log);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;  // one line
    EXPECT_NE(text.find("--headless"), std::string::npos) << text;
    EXPECT_EQ(text.find("--server"), std::string::npos) << text << "(there is no server mode yet)";
    EXPECT_NE(text.find("xvfb-run"), std::string::npos) << text;
}

}  // namespace
}  // namespace kv
