// The whole game flow in new processes, driven by input scripts: the title, the menu, new world,
// continue, a named world, the world list and deleting from it; and the installed game.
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

// A path that cannot be opened gives an empty string, not an error, so a missing file shows up as
// a failed comparison in the test. The bytes come back unchanged, trailing newline included.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// exitCode is -1 when the shell did not end by a normal exit; a run cut off by timeout gives 124.
// report stays JSON null when the run left no report file.
struct Outcome {
    int exitCode;
    std::string err;
    nlohmann::json report;
};

// The folder name holds the process id and the test name, so tests running side by side do not
// share worlds. Runs within one test do share it, which is how a later run finds what an earlier
// one saved.
struct GameFlowTest : testing::Test {
    std::string dir;
    void SetUp() override {
        dir = testing::TempDir() + "kavelt_flow_" + std::to_string(getpid()) + "_" +
              testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // The worlds sit beside the folder given to --data, not inside it.
    std::string Worlds() const { return dir + "/Worlds"; }

    // A headless run on this test's data folder; the script's lines, then the report.
    Outcome Kavelt(const std::string& args, const std::string& script = "", const std::string& program = "") {
        // The fixed seed reaches the program through its environment, and timeout turns a hang
        // into a failed run. args goes to the shell unquoted so that it splits into flags; a
        // caller must quote a value with spaces itself.
        std::string cmd = "KAVELT_RANDOM_SEED=5 timeout 120 '" + (program.empty() ? std::string(KAVELT_BIN_DIR) + "/kavelt" : program) +
                          "' --headless --data '" + dir + "/data' --report '" + dir + "/report.json' " + args;
        if (!script.empty()) {
            // The temporary stream closes at the end of this statement, so the script is fully on
            // disk before the program starts.
            std::ofstream(dir + "/script.txt") << script;
            cmd += " --input-script '" + dir + "/script.txt'";
        }
        // Without this, a run that died before writing its report would be judged by the report of
        // the run before it.
        fs::remove(dir + "/report.json");
        const int status = std::system((cmd + " >/dev/null 2>'" + dir + "/err.txt'").c_str());
        Outcome r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir + "/err.txt"), nullptr};
        if (fs::exists(dir + "/report.json")) r.report = nlohmann::json::parse(ReadFile(dir + "/report.json"));
        return r;
    }
};

// The title moves on after two seconds (frame 121); these lines come once the menu is up.
std::string Press(int frame, const std::string& what) {
    // A press is held for one frame. Press(150, "Yes") gives "at 150 press" and "at 151 release",
    // both with the name in quotes so that names with spaces stay one word.
    return "at " + std::to_string(frame) + " press \"" + what + "\"\nat " + std::to_string(frame + 1) +
           " release \"" + what + "\"\n";
}

TEST_F(GameFlowTest, PlainKaveltShowsTheTitleThenTheMenu) {
    // Frame 100 is before the change at frame 121 and frame 200 is after it, so the two runs see
    // the two sides of it.
    Outcome r = Kavelt("--frames 100");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.report["scene"], "Intro");
    r = Kavelt("--frames 200");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.report["scene"], "Menu");
    EXPECT_EQ(r.report["menu"]["worlds"], nlohmann::json::array());
    EXPECT_EQ(r.report["world"]["name"], "");
}

TEST_F(GameFlowTest, ANamedWorldOnTheCommandLineGoesStraightIntoTheGame) {
    // Five frames are far too few for the title to end, so the game scene can be reached only by
    // skipping title and menu.
    Outcome r = Kavelt("--world direct --frames 5");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.report["scene"], "Sahne1");
    EXPECT_EQ(r.report["world"]["name"], "direct");
}

TEST_F(GameFlowTest, NewWorldThenContinueInTheNextRunOpensTheSameWorld) {
    // The button is let go at frame 151, which leaves the world until frame 330 to load. The save
    // at exit puts it on disk for the second run.
    Outcome first = Kavelt("--at 0,40,0 --save-at-exit", Press(150, "New world") + "at 330 quit\n");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.report["scene"], "Sahne1");
    const std::string name = first.report["world"]["name"];
    EXPECT_EQ(name.find_first_not_of("0123456789"), std::string::npos) << name;
    // Checked before the conversion below, which throws on a JSON null and would hide the report
    // text.
    ASSERT_TRUE(first.report["world"]["seed"].is_number()) << first.report.dump();
    const int seed = first.report["world"]["seed"];
    // The whole file is compared, so it must hold the decimal digits and nothing else, not even a
    // newline.
    EXPECT_EQ(ReadFile(Worlds() + "/" + name + "/seed"), std::to_string(seed));

    Outcome second = Kavelt("--at 0,40,0", Press(150, "Continue") + "at 330 quit\n");
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.report["scene"], "Sahne1");
    EXPECT_EQ(second.report["world"]["name"], name);
    EXPECT_EQ(second.report["world"]["folder"], first.report["world"]["folder"]);
    EXPECT_GT(second.report["world"]["chunksLoaded"].get<int>(), 0);
    EXPECT_EQ(ReadFile(Worlds() + "/" + name + "/seed"), std::to_string(seed)) << "the world was not made again";
    // This is the log line that Continue writes when there is no earlier world, as the next test
    // expects, so its absence shows that the stored world was found.
    EXPECT_EQ(second.err.find("Eski dünya yok"), std::string::npos);
}

TEST_F(GameFlowTest, ContinueOnAFreshInstallStartsANewWorldAndLogsIt) {
    Outcome r = Kavelt("", Press(150, "Continue") + "at 240 quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.report["scene"], "Sahne1");
    EXPECT_NE(r.report["world"]["name"], "");
    EXPECT_NE(r.err.find("Eski dünya yok"), std::string::npos) << r.err;
}

TEST_F(GameFlowTest, ANameThatWouldLeaveTheWorldsFolderIsRefusedInTheForm) {
    // The steps are a few frames apart: the form opens at 150, the name is typed at 155 and the
    // form is sent at 160.
    Outcome r = Kavelt("", Press(150, "Create world") + "at 155 type \"../../outside\"\n" + Press(160, "Create") +
                           "at 200 quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.report["scene"], "Menu");
    EXPECT_EQ(r.report["menu"]["warning"], "A world name cannot contain / or \\");
    // Seen from the Worlds folder, "../../outside" climbs past this test's folder, so this is
    // where the world would have landed.
    EXPECT_FALSE(fs::exists(dir + "/../outside"));
    // Not even the parent folder may appear: the name has to be refused before anything is
    // created.
    EXPECT_FALSE(fs::exists(Worlds()));
}

// Names are text: bytes that are not UTF-8 are refused on the command line and in the form, and
// a folder named so by someone else is listed (the report says U+FFFD for each such byte) without
// taking the run down.
TEST_F(GameFlowTest, AWorldNameThatIsNotUtf8IsRefusedAndAFolderNamedSoIsStillListed) {
    Outcome r = Kavelt("--world \"$(printf '\\377\\376')\" --frames 5");
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(r.err, "kavelt: --world: \"\\xff\\xfe\" cannot be a world name: it is not valid UTF-8\n");
    EXPECT_FALSE(fs::exists(Worlds()));

    r = Kavelt("", Press(150, "Create world") + "at 155 type \"\xff\xfe\"\n" + Press(160, "Create") + "at 200 quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.report["scene"], "Menu");
    EXPECT_EQ(r.report["menu"]["warning"], "A world name must be UTF-8 text");
    EXPECT_FALSE(fs::exists(Worlds()));

    fs::create_directories(Worlds() + "/\xff\xfe");
    std::ofstream(Worlds() + "/\xff\xfe/seed") << 7;
    r = Kavelt("", Press(150, "Worlds") + "at 160 quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.report["scene"], "Menu");
    EXPECT_EQ(r.report["menu"]["worlds"], nlohmann::json{"\xef\xbf\xbd\xef\xbf\xbd"});
}

TEST_F(GameFlowTest, ACreatedWorldIsListedAndDeletingItRemovesItsFolderOnly) {
    // This world is made first so that castle is the one played last, and it is the neighbour that
    // must survive the deletion.
    Outcome keep = Kavelt("--world keep --at 0,40,0 --frames 30 --save-at-exit");
    ASSERT_EQ(keep.exitCode, 0) << keep.err;
    Outcome made = Kavelt("--at 0,40,0 --save-at-exit",
                      Press(150, "Create world") + "at 155 type castle\n" + Press(160, "Create") + "at 200 quit\n");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(made.report["scene"], "Sahne1");
    EXPECT_EQ(made.report["world"]["name"], "castle");
    ASSERT_TRUE(fs::exists(Worlds() + "/castle/seed"));
    EXPECT_EQ(ReadFile(Worlds() + "/castle/seed"), std::to_string(made.report["world"]["seed"].get<int>()));

    // The list shows both; the one played last first.
    Outcome listed = Kavelt("", Press(150, "Worlds") + "at 160 quit\n");
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    // Two plain strings in braces make a JSON array, so the order is compared too.
    EXPECT_EQ(listed.report["menu"]["worlds"], (nlohmann::json{"castle", "keep"}));

    // A press that finds nothing fails the run, so these presses prove the slot is on screen.
    Outcome deleted = Kavelt("", Press(150, "Worlds") + Press(155, "castle") + "at 156 quit\n");
    ASSERT_EQ(deleted.exitCode, 0) << deleted.err;
    EXPECT_EQ(deleted.report["scene"], "Menu") << "the slot's own tap waits a second before opening";
    // Deleting takes two taps: the slot's delete button, then the confirmation five frames later.
    deleted = Kavelt("", Press(150, "Worlds") + Press(155, "Delete castle") + Press(160, "Yes") + "at 170 quit\n");
    ASSERT_EQ(deleted.exitCode, 0) << deleted.err;
    EXPECT_EQ(deleted.report["scene"], "Menu");
    // The braces make an array with one element, not a bare string.
    EXPECT_EQ(deleted.report["menu"]["worlds"], nlohmann::json{"keep"});
    EXPECT_FALSE(fs::exists(Worlds() + "/castle"));
    EXPECT_TRUE(fs::exists(Worlds() + "/keep/seed"));
    EXPECT_TRUE(fs::exists(dir + "/data/prefs.sqlite"));
    EXPECT_EQ(deleted.err.find("hata"), std::string::npos) << deleted.err;
}

TEST_F(GameFlowTest, TappingAListedWorldOpensIt) {
    // The inner quotes reach the shell, so the name with a space arrives as one argument.
    ASSERT_EQ(Kavelt("--world "
                     "\"Sunny valley\" --at 0,40,0 --frames 30 --save-at-exit")
                  .exitCode,
              0);
    // The tap ends at frame 156 and the slot waits a second, about 60 frames, so the world opens
    // near frame 216 and the quit at 240 comes after it.
    Outcome r = Kavelt("", Press(150, "Worlds") + Press(155, "Sunny valley") + "at 240 quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.report["scene"], "Sahne1");
    EXPECT_EQ(r.report["world"]["name"], "Sunny valley");
}

TEST_F(GameFlowTest, TheInstalledGameRunsFromItsPrefixWithItsOwnAssets) {
    const std::string prefix = dir + "/installed game";
    const std::string install = "'" + std::string(KAVELT_CMAKE) + "' --install '" + std::string(KAVELT_BUILD_DIR) +
                                "' --prefix '" + prefix + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0);
    ASSERT_TRUE(fs::exists(prefix + "/bin/kavelt"));
    ASSERT_TRUE(fs::exists(prefix + "/share/kavelt/assets/blocks.json"));
    ASSERT_TRUE(fs::exists(prefix + "/share/kavelt/assets/engine.json"));
    // The text font comes with the game: the installed game never reads the system's fonts.
    ASSERT_TRUE(fs::exists(prefix + "/share/kavelt/assets/fonts/DejaVuSans.ttf"));
    const std::string desktop = ReadFile(prefix + "/share/applications/kavelt.desktop");
    EXPECT_NE(desktop.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(desktop.find("Type=Application\n"), std::string::npos);
    EXPECT_NE(desktop.find("Exec=\"" + prefix + "/bin/kavelt\"\n"), std::string::npos) << desktop;

    unsetenv("KAVELT_ASSETS");
    Outcome r = Kavelt("--frames 3", "", prefix + "/bin/kavelt");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("assets " + prefix + "/share/kavelt/assets"), std::string::npos) << r.err;
    // It reads that copy, not the source tree's: a broken installed block table stops it.
    std::ofstream(prefix + "/share/kavelt/assets/blocks.json") << "{ not json";
    r = Kavelt("--frames 3", "", prefix + "/bin/kavelt");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(prefix + "/share/kavelt/assets/blocks.json"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kv
