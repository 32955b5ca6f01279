// The game on screens of every size, in new processes under a virtual X server (skipped without
// xvfb-run): the window fits the screen and the HUD lies inside it, as the report's "ui" section
// says; full screen from the flag and from F11; a size asked for and the size remembered; the
// screenshot matches the window; Turkish letters in the world list; no sound card, one line.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Prefs.h"
#include "tests/support/Picture.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Reads the whole file through stream buffer iterators, so line ends stay as they are. A file that
// can't be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What one run of the game left behind. The report stays a null json value when the run wrote
// none, which is why the tests assert the exit code before they look into it.
struct GameRun {
    // A real exit code is 0 to 255, so -1 can't be mistaken for one.
    int exitCode = -1;
    std::string log;
    json report;
};

// The HUD's controls and readouts that must be on screen wherever the game runs.
const char* const kHudParts[] = {"Stats",  "Health", "Hunger", "Level",    "Experience",    "Meat",
                                 "Save",   "Settings button",  "Jump",     "Place",         "Remove",
                                 "Joystick", "Hotbar toggle",  "Crosshair", "Key help"};

// Gives each test a folder of its own, named after the process and the test, so tests running side
// by side don't share worlds, settings or logs. Every run a test makes through Kavelt() uses the
// same data folder, so what one run stores is there for the next.
struct ScreensTest : testing::Test {
    std::string dir;
    void SetUp() override {
        // A skip here returns before dir is set, and googletest still calls TearDown, which
        // therefore checks for an empty dir.
        if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
        dir = testing::TempDir() + "kavelt_screens_" + std::to_string(getpid()) + "_" +
              testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir + "/assets");
        // A small world with a known seed, so runs are short.
        fs::copy_file(std::string(KAVELT_ASSETS_DIR) + "/blocks.json", dir + "/assets/blocks.json");
        std::string engine = ReadFile(std::string(KAVELT_ASSETS_DIR) + "/engine.json");
        // Must match the text of engine.json exactly, the space after the colon included. If it
        // isn't found, the file is copied unchanged and the runs use the usual distance.
        const std::string key = "\"chunkSpawnDistance\": ";
        // Replaces what lies between the key and the next comma: with a value of 8, "8," becomes
        // "2,". The entry has to be followed by a comma, since without one the replacement would
        // run to the end of the text.
        if (std::size_t at = engine.find(key); at != std::string::npos)
            engine.replace(at + key.size(), engine.find(',', at) - at - key.size(), "2");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before any game process reads the file.
        std::ofstream(dir + "/assets/engine.json") << engine;
        // Worlds sit beside the data folder, not in it: the game gets --data dir/data and finds
        // this one in dir/Worlds.
        fs::create_directories(dir + "/Worlds/w");
        std::ofstream(dir + "/Worlds/w/seed") << "100";
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }
    // The game in a window on a virtual screen of this size; args follow --data.
    GameRun Kavelt(const std::string& screen, const std::string& args, const std::string& script = "") {
        // The paths are in single quotes, but args is pasted in bare so that the shell splits it
        // into options; a path inside args needs its own quotes. The -a lets xvfb-run pick a free
        // display number, so parallel runs don't clash, and timeout ends a game that hangs with a
        // nonzero code.
        std::string cmd = "ASAN_OPTIONS=detect_leaks=0 KAVELT_RANDOM_SEED=1 KAVELT_ASSETS='" + dir +
                          "/assets' timeout 100 xvfb-run -a -s '-screen 0 " + screen + "x24' '" +
                          std::string(KAVELT_BIN_DIR) + "/kavelt' --data '" + dir + "/data' --report '" + dir +
                          "/report.json' " + args;
        if (!script.empty()) {
            std::ofstream(dir + "/script.txt") << script;
            cmd += " --input-script '" + dir + "/script.txt'";
        }
        // A test may run the game several times in one folder. Without this, a run that wrote no
        // report would be judged by the one before it.
        fs::remove(dir + "/report.json");
        // system() returns a wait status, not an exit code, so it is unpacked below. The
        // redirections are in this order so that both output streams land in the log.
        const int status = std::system((cmd + " >'" + dir + "/log.txt' 2>&1").c_str());
        GameRun r;
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.log = ReadFile(dir + "/log.txt");
        if (fs::exists(dir + "/report.json")) r.report = json::parse(ReadFile(dir + "/report.json"));
        return r;
    }
};

struct Box {
    double x, y, w, h;
};
// Takes the element's rectangle in the units of the window's drawable, with y growing downward, so
// it can be compared with the window's size and used to index a screenshot.
Box RectOf(const json& e) {
    const json& r = e["rect"];
    return {r["x"].get<double>(), r["y"].get<double>(), r["width"].get<double>(), r["height"].get<double>()};
}

// The window lies in the screen's usable area, its drawable is its size (no DPI scaling under
// X), and every HUD element that shows lies wholly inside it; the named parts are all there.
void ExpectFitsAndHudInside(const json& ui, const std::string& what) {
    const json& w = ui["window"];
    // A headless report has no position or usable area in its window section, so nothing below may
    // be read unless this holds. The assertion leaves only this function; the calling test goes
    // on.
    ASSERT_TRUE(w["windowed"].get<bool>()) << what;
    const int width = w["width"], height = w["height"];
    const json& usable = w["usable"];
    EXPECT_GE(w["x"].get<int>(), usable["x"].get<int>()) << what;
    EXPECT_GE(w["y"].get<int>(), usable["y"].get<int>()) << what;
    // Right edge against right edge: a window 1280 wide at x 320 ends at 1600, which has to be no
    // more than the usable area's x plus its width.
    EXPECT_LE(w["x"].get<int>() + w["points"]["width"].get<int>(), usable["x"].get<int>() + usable["width"].get<int>())
        << what;
    EXPECT_LE(w["y"].get<int>() + w["points"]["height"].get<int>(), usable["y"].get<int>() + usable["height"].get<int>())
        << what;
    EXPECT_EQ(w["points"]["width"], width) << what;
    std::set<std::string> seen;
    for (const json& e : ui["elements"]) {
        // The key help counts by its name, whatever canvas it is on. Elements that are not showing
        // are passed over here; if one of them is a required part, the loop at the end reports it.
        const bool hud = e["canvas"] == "HUD" || e["name"] == "Key help";
        if (!hud || !e["onScreen"].get<bool>()) continue;
        const Box b = RectOf(e);
        const std::string name = e["name"];
        // The slack allows for rounding in fractional layouts: on a screen 800 wide, a right edge
        // at 800.04 passes and one at 800.1 fails.
        EXPECT_TRUE(b.x >= -0.05 && b.y >= -0.05 && b.x + b.w <= width + 0.05 && b.y + b.h <= height + 0.05)
            << what << ": " << name << " at " << e["rect"].dump() << " in " << width << "x" << height;
        seen.insert(name);
    }
    for (const char* part : kHudParts) EXPECT_TRUE(seen.contains(part)) << what << ": " << part << " is not on screen";
}

TEST_F(ScreensTest, TheWindowFitsEveryScreenAndTheHudLiesInside) {
    struct Case {
        std::string screen;
        // A window smaller than the screen is expected in its middle: (1920 - 1280) / 2 = 320 and
        // (1080 - 720) / 2 = 180.
        int width, height, x, y;  // the window expected
    };
    for (const Case& c : std::vector<Case>{{"800x480", 800, 480, 0, 0},  // filled: the old window sat at -240,-120
                                           {"1280x720", 1280, 720, 0, 0},
                                           {"1920x1080", 1280, 720, 320, 180},
                                           {"2400x1080", 1280, 720, 560, 180}}) {
        const std::string png = dir + "/shot_" + c.screen + ".png";
        GameRun r = Kavelt(c.screen, "--world w --frames 20 --screenshot '" + png + "'");
        ASSERT_EQ(r.exitCode, 0) << c.screen << "\n" << r.log;
        const json& w = r.report["ui"]["window"];
        EXPECT_EQ(w["width"], c.width) << c.screen;
        EXPECT_EQ(w["height"], c.height) << c.screen;
        EXPECT_EQ(w["x"], c.x) << c.screen;
        EXPECT_EQ(w["y"], c.y) << c.screen;
        EXPECT_EQ(w["fullscreen"], false);
        ExpectFitsAndHudInside(r.report["ui"], c.screen);
        const test::Picture p = test::LoadPicture(png);
        EXPECT_EQ(p.width, c.width) << c.screen;
        EXPECT_EQ(p.height, c.height) << c.screen;
    }
}

// Whether a picture's corner shows what the game drew there (the covering fix: a window that did
// not really grow left the right of the picture black).
bool Drawn(const test::Picture& p, int x, int y) {
    const unsigned char* c = p.At(x, y);
    // The three channels add up to 765 at most, so only black and nearly black pixels fail: (10,
    // 10, 10) gives 30 and counts as not drawn.
    return c[0] + c[1] + c[2] > 30;
}

TEST_F(ScreensTest, FullScreenCoversTheScreenWithTheHudInside) {
    for (const std::string screen : {"1920x1080", "2400x1080"}) {
        // Both rounds write the same file. The size check below would catch a picture left from
        // the first round, as the two screens differ in width.
        const std::string png = dir + "/full.png";
        GameRun r = Kavelt(screen, "--world w --fullscreen --frames 20 --screenshot '" + png + "'");
        ASSERT_EQ(r.exitCode, 0) << r.log;
        const json& w = r.report["ui"]["window"];
        EXPECT_EQ(w["fullscreen"], true) << screen;
        EXPECT_EQ(std::to_string(w["width"].get<int>()) + "x" + std::to_string(w["height"].get<int>()), screen);
        EXPECT_EQ(w["x"], 0);
        EXPECT_EQ(w["y"], 0);
        ExpectFitsAndHudInside(r.report["ui"], screen + " full screen");
        const test::Picture p = test::LoadPicture(png);
        ASSERT_EQ(std::to_string(p.width) + "x" + std::to_string(p.height), screen);
        // Points 4 pixels in from the edges, for 1920x1080 at (1916, 4), (1916, 1076) and (4, 4).
        // The two on the right are the ones a window that stayed narrow would leave black.
        for (const auto& [x, y] : {std::pair{p.width - 4, 4}, {p.width - 4, p.height - 4}, {4, 4}})
            EXPECT_TRUE(Drawn(p, x, y)) << screen << ": nothing drawn at " << x << "," << y;
    }
}

TEST_F(ScreensTest, F11SwitchesFullScreenAndBackFromAScript) {
    // No --frames here, so the script's quit ends the run. The report then shows the state after
    // the key was pressed and let go.
    GameRun r = Kavelt("1920x1080", "--world w", "at 5 key down F11\nat 6 key up F11\nat 30 quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.log;
    EXPECT_EQ(r.report["ui"]["window"]["fullscreen"], true);
    EXPECT_EQ(r.report["ui"]["window"]["width"], 1920);
    ExpectFitsAndHudInside(r.report["ui"], "after F11");
    // The second press comes well after the first, and the window must return to both its old size
    // and its old place.
    r = Kavelt("1920x1080", "--world w",
               "at 5 key down F11\nat 6 key up F11\nat 20 key down F11\nat 21 key up F11\nat 40 quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.log;
    const json& w = r.report["ui"]["window"];
    EXPECT_EQ(w["fullscreen"], false);
    EXPECT_EQ(w["width"], 1280);
    EXPECT_EQ(w["x"], 320) << "back where it was";
    EXPECT_EQ(w["y"], 180);
    ExpectFitsAndHudInside(r.report["ui"], "after F11 twice");
}

TEST_F(ScreensTest, ASizeAskedForAndTheSizeRemembered) {
    GameRun r = Kavelt("1920x1080", "--world w --window 1000x600 --frames 10");
    ASSERT_EQ(r.exitCode, 0) << r.log;
    EXPECT_EQ(r.report["ui"]["window"]["width"], 1000);
    EXPECT_EQ(r.report["ui"]["window"]["height"], 600);
    ExpectFitsAndHudInside(r.report["ui"], "--window 1000x600");

    // The size the window had last time, as far as it fits the screen.
    ASSERT_TRUE(Prefs::Open(dir + "/data"));
    // The game is another process with the same data folder, so the store is closed before each
    // run and opened again afterwards.
    Prefs::SetInt("WindowWidth", 1100);
    Prefs::SetInt("WindowHeight", 620);
    Prefs::Close();
    r = Kavelt("1920x1080", "--world w --frames 10");
    ASSERT_EQ(r.exitCode, 0) << r.log;
    EXPECT_EQ(r.report["ui"]["window"]["width"], 1100);
    EXPECT_EQ(r.report["ui"]["window"]["height"], 620);
    r = Kavelt("800x480", "--world w --frames 10");
    ASSERT_EQ(r.exitCode, 0) << r.log;
    EXPECT_EQ(r.report["ui"]["window"]["width"], 800) << "a phone-sized screen is filled";
    ASSERT_TRUE(Prefs::Open(dir + "/data"));
    // A 2:1 size too large both ways. The scale is the smaller of 1280 / 3000 and 720 / 1500, so
    // the width decides: 1280 wide and 1500 * 1280 / 3000 = 640 high.
    Prefs::SetInt("WindowWidth", 3000);
    Prefs::SetInt("WindowHeight", 1500);
    Prefs::Close();
    r = Kavelt("1280x720", "--world w --frames 10");
    ASSERT_EQ(r.exitCode, 0) << r.log;
    EXPECT_EQ(r.report["ui"]["window"]["width"], 1280) << "shrunk to the screen, its shape kept";
    EXPECT_EQ(r.report["ui"]["window"]["height"], 640);
    ExpectFitsAndHudInside(r.report["ui"], "a remembered size too large");
    // Neither run resized the window: the remembered size stays as it was.
    ASSERT_TRUE(Prefs::Open(dir + "/data"));
    EXPECT_EQ(Prefs::GetInt("WindowWidth"), 3000);
    Prefs::Close();
}

TEST_F(ScreensTest, TurkishLettersShowInTheWorldList) {
    // Serves as folder name and as the text looked for in the report, and the two are compared
    // byte by byte.
    const std::string name = "Dağ başı İçi şöğü";
    fs::create_directories(dir + "/Worlds/" + name);
    std::ofstream(dir + "/Worlds/" + name + "/seed") << "7";
    const std::string png = dir + "/worlds.png";
    // Without --world the script goes through the Worlds button. The screenshot comes some steps
    // after the release, and quit comes after the screenshot.
    GameRun r = Kavelt("1280x720", "",
                   "at 150 press Worlds\nat 151 release Worlds\nat 160 screenshot \"" + png + "\"\nat 161 quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.log;
    // Points into r.report, so r must not be assigned again while this is in use.
    const json* listed = nullptr;
    for (const json& e : r.report["ui"]["elements"])
        if (e["text"] == name && e["kind"] == "text") listed = &e;
    ASSERT_NE(listed, nullptr) << r.report["ui"].dump(1);
    EXPECT_TRUE((*listed)["onScreen"].get<bool>());
    // The name is drawn: bright glyph pixels on the dark row, in its part of the picture.
    const test::Picture p = test::LoadPicture(png);
    // Checked before the pixels are read, because the rectangle serves directly as pixel
    // coordinates.
    ASSERT_EQ(p.width, 1280);
    const Box b = RectOf(*listed);
    int bright = 0;
    // Adds one for each pixel with all three channels above 200, so coloured or dim pixels don't
    // count.
    for (int y = static_cast<int>(b.y); y < static_cast<int>(b.y + b.h); ++y)
        for (int x = static_cast<int>(b.x); x < static_cast<int>(b.x + b.w); ++x)
            bright += p.At(x, y)[0] > 200 && p.At(x, y)[1] > 200 && p.At(x, y)[2] > 200;
    EXPECT_GT(bright, 150) << "the name's letters";
    EXPECT_NE(r.log.find("Text font: "), std::string::npos) << r.log;
}

TEST_F(ScreensTest, TheInstalledGameDrawsWithItsOwnCopyOfTheFont) {
    const std::string prefix = dir + "/installed";
    // Installs from the build folder into the test's own folder, which TearDown removes with
    // everything in it.
    const std::string install = "'" + std::string(KAVELT_CMAKE) + "' --install '" + std::string(KAVELT_BUILD_DIR) +
                                "' --prefix '" + prefix + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0);
    // Kavelt() won't do here: it runs the built program and points KAVELT_ASSETS at the test's
    // copy. The variable is removed, even if the caller's environment has it, so that the
    // installed program has to find its own assets.
    const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 env -u KAVELT_ASSETS timeout 100 xvfb-run -a -s '-screen 0 "
                            "1280x720x24' '" + prefix + "/bin/kavelt' --data '" + dir + "/data' --frames 3 >'" + dir +
                            "/log.txt' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << ReadFile(dir + "/log.txt");
    const std::string log = ReadFile(dir + "/log.txt");
    // The path starts with the prefix, so a font taken from the system or the source folder fails.
    EXPECT_NE(log.find("Text font: " + prefix + "/share/kavelt/assets/fonts/DejaVuSans.ttf"), std::string::npos) << log;
}

// Headless, the report describes the layout a script presses: the canvas on a 1280x720 screen.
TEST(HeadlessUi, TheReportListsTheHudOnTheLayoutsScreen) {
    // A plain test without the fixture, since headless needs no virtual screen and must run where
    // xvfb-run is missing. It therefore makes and removes its own folder.
    const std::string dir = testing::TempDir() + "kavelt_headless_ui_" + std::to_string(getpid());
    fs::remove_all(dir);
    const std::string cmd = "timeout 100 '" + std::string(KAVELT_BIN_DIR) + "/kavelt' --headless --data '" + dir +
                            "/data' --world w --frames 5 --report '" + dir + "/r.json' >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const json ui = json::parse(ReadFile(dir + "/r.json"))["ui"];
    // The report is in memory by now, so the folder goes before the checks and a failing one
    // leaves nothing behind.
    fs::remove_all(dir);
    // Compares the whole object, so an extra field such as a position fails too.
    EXPECT_EQ(ui["window"], (json{{"width", 1280}, {"height", 720}, {"windowed", false}}));
    const json* jump = nullptr;
    for (const json& e : ui["elements"])
        if (e["name"] == "Jump" && e["kind"] == "button") jump = &e;
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ((*jump)["text"], "Jump");
    // The button ends 36 short of both edges: 1084 + 160 = 1244 of 1280, and 524 + 160 = 684 of
    // 720.
    EXPECT_EQ((*jump)["rect"], (json{{"x", 1084}, {"y", 524}, {"width", 160}, {"height", 160}}));
}

TEST_F(ScreensTest, NoSoundCardIsOneLine) {
    GameRun r = Kavelt("1280x720", "--world w --frames 5");
    ASSERT_EQ(r.exitCode, 0) << r.log;
    // Only the game's log tells whether there is a sound device, so the skip has to come after the
    // run.
    if (r.log.find("Sound on ") != std::string::npos) GTEST_SKIP() << "this machine has a sound device";
    // The sound library writes such lines to the error stream itself, and Kavelt() collects that
    // stream in the log as well.
    EXPECT_EQ(r.log.find("ALSA lib"), std::string::npos) << r.log;
    std::istringstream lines(r.log);
    int sound = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(dir) != std::string::npos) continue;  // the folder is named after the test
        if (line.find("sound") == std::string::npos && line.find("Sound") == std::string::npos &&
            line.find("audio") == std::string::npos && line.find("ALSA") == std::string::npos)
            continue;
        ++sound;
        // Searching backwards from position 0 can only match at the start of the line, so this is
        // a test for a prefix.
        EXPECT_EQ(line.rfind("[info] No sound device, so the game plays silently", 0), 0u) << line;
    }
    // No line at all fails as well: the player has to be told once.
    EXPECT_EQ(sound, 1) << r.log;
}

}  // namespace
}  // namespace kv
