// The game from the command line, in new processes, as a player plays it: start a world, walk,
// eat, pick a block from the hotbar, place it with the place button, quit; start again and find
// the block in the region files, the player near where they left and the stats as they were.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "content/storage/ChunkDataCodec.h"
#include "content/storage/RegionFileText.h"
#include "platform/Files.h"
#include "platform/Prefs.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

constexpr int kGoldBlock = 50;  // never generated: only a placed one is in the world

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class GameEndToEnd : public testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        dir = testing::TempDir() + "kavelt_game_" + std::to_string(getpid()) + "_" +
              testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir + "/data");
        fs::create_directories(dir + "/Worlds/e2e");
        std::ofstream(dir + "/Worlds/e2e/seed") << "1234";  // the same landscape every time
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(dir + "/" + name) << text;
        return dir + "/" + name;
    }
    int Kavelt(const std::string& args, std::string* err = nullptr) {
        const std::string cmd = "KAVELT_RANDOM_SEED=5 timeout 120 '" + std::string(KAVELT_BIN_DIR) + "/kavelt' --data '" + dir +
                                "/data' --headless --world e2e " + args + " >'" + dir + "/out.txt' 2>'" + dir + "/err.txt'";
        const int status = std::system(cmd.c_str());
        if (err) *err = ReadFile(dir + "/err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    nlohmann::json Report(const std::string& name) { return nlohmann::json::parse(ReadFile(dir + "/" + name)); }

    // Voxels holding `id` in every region file of the world.
    int CountInRegions(int id) {
        int count = 0;
        std::vector<std::uint16_t> voxels(16 * 16 * 16);
        for (const auto& f : fs::directory_iterator(dir + "/Worlds/e2e")) {
            if (f.path().extension() != ".region") continue;
            for (const std::u16string& entry : DecodeRegionFile(ReadFile(f.path().string()), f.path().filename().string())) {
                if (entry.empty()) continue;
                std::fill(voxels.begin(), voxels.end(), 0);
                DecompressData(entry, voxels, "entry");
                count += static_cast<int>(std::count(voxels.begin(), voxels.end(), id));
            }
        }
        return count;
    }
};

TEST_F(GameEndToEnd, APlacedBlockThePlaceAndTheStatsSurviveAQuit) {
    // Stats of an earlier life, as the game stores them.
    ASSERT_TRUE(Prefs::Open(dir + "/data"));
    Prefs::SetInt("Seviye", 3);
    Prefs::SetInt("Tecrübe", 40);
    Prefs::SetInt("EtSayisi", 5);
    Prefs::SetInt("Giris", 1);
    Prefs::Close();

    // The player lands at about frame 150 (2 s after the ground is under them, then the fall).
    const std::string play = Write("play.txt",
                                   "at 240 key down W      # walk a second\n"
                                   "at 300 key up W\n"
                                   "at 310 press Eat       # 5 + 2 meat, one eaten\n"
                                   "at 311 release Eat\n"
                                   "at 320 press \"Hotbar toggle\"\n"
                                   "at 321 release \"Hotbar toggle\"\n"
                                   "at 340 press \"Gold block\"\n"
                                   "at 341 release \"Gold block\"\n"
                                   "at 342 press \"Hotbar toggle\"\n"
                                   "at 343 release \"Hotbar toggle\"\n"
                                   "at 350 look 0 -4       # down at the ground in front\n"
                                   "at 360 press Place\n"
                                   "at 362 release Place\n"
                                   "at 380 quit\n");
    std::string err;
    ASSERT_EQ(Kavelt("--input-script '" + play + "' --report '" + dir + "/first.json'", &err), 0) << err;
    const nlohmann::json first = Report("first.json");
    const nlohmann::json& p1 = first["player"];
    ASSERT_TRUE(p1.is_object()) << first.dump();
    EXPECT_EQ(p1["grounded"], true);
    EXPECT_EQ(p1["heldBlock"], kGoldBlock);
    EXPECT_EQ(p1["level"], 3);
    EXPECT_EQ(p1["experience"], 40);
    EXPECT_EQ(p1["meat"], 6);
    EXPECT_EQ(CountInRegions(kGoldBlock), 1) << "the quit saved the placed block";

    ASSERT_EQ(Kavelt("--frames 300 --report '" + dir + "/second.json'", &err), 0) << err;
    const nlohmann::json second = Report("second.json");
    const nlohmann::json& p2 = second["player"];
    ASSERT_TRUE(p2.is_object()) << second.dump();
    EXPECT_EQ(p2["grounded"], true);
    EXPECT_EQ(p2["level"], 3);
    EXPECT_EQ(p2["experience"], 40);
    EXPECT_EQ(p2["meat"], 8) << "6 kept at quit, 2 more for this start";
    const glm::vec3 a(p1["position"][0].get<float>(), p1["position"][1].get<float>(), p1["position"][2].get<float>());
    const glm::vec3 b(p2["position"][0].get<float>(), p2["position"][1].get<float>(), p2["position"][2].get<float>());
    EXPECT_LT(glm::length(glm::vec2(a.x - b.x, a.z - b.z)), 1.0f) << "stands where they left";
    EXPECT_NEAR(a.y, b.y, 1.5f);
    // The second run loaded the chunk from its region and saved it again at quit.
    EXPECT_EQ(CountInRegions(kGoldBlock), 1);
}

TEST_F(GameEndToEnd, HudPressesFindTheirElementsByLabelNameAndTag) {
    const std::string script = Write("hud.txt",
                                     "at 200 press \"Got it\"\n"
                                     "at 201 release \"Got it\"\n"
                                     "at 210 press Jump\n"
                                     "at 211 release Jump\n"
                                     "at 220 press Settings\n"
                                     "at 221 release Settings\n"
                                     "at 230 press \"Fly mode\"\n"
                                     "at 231 release \"Fly mode\"\n"
                                     "at 240 press Yukari    # the fly-up button, by its tag\n"
                                     "at 270 release Yukari\n"
                                     "at 280 press \"Hotbar toggle\"\n"
                                     "at 281 release \"Hotbar toggle\"\n"
                                     "at 300 press Pickaxe\n"
                                     "at 301 release Pickaxe\n"
                                     "at 310 quit\n");
    std::string err;
    ASSERT_EQ(Kavelt("--input-script '" + script + "' --report '" + dir + "/r.json'", &err), 0) << err;
    const nlohmann::json report = Report("r.json");
    const nlohmann::json& p = report["player"];
    EXPECT_EQ(p["flyMode"], true);
    EXPECT_EQ(p["tool"], "pickaxe");
    EXPECT_EQ(p["grounded"], false) << "flying";
}

TEST_F(GameEndToEnd, APressOnAPanelThatIsNotShownStopsTheRun) {
    const std::string script = Write("bad.txt", "at 200 press Exit\n");
    std::string err;
    EXPECT_EQ(Kavelt("--input-script '" + script + "'", &err), 1);
    EXPECT_NE(err.find("\"Exit\""), std::string::npos) << err;
}


// The whole flow from the title, as a player goes through it: the menu's New world, a block placed
// with the place button, the settings panel's Main menu, Continue, and the block is still there.
class MenuToGameEndToEnd : public GameEndToEnd {
protected:
    int KavaltFromTheTitle(const std::string& args, std::string* err) {
        const std::string cmd = "KAVELT_RANDOM_SEED=5 timeout 120 '" + std::string(KAVELT_BIN_DIR) + "/kavelt' --data '" + dir +
                                "/data' --headless " + args + " >'" + dir + "/out.txt' 2>'" + dir + "/err.txt'";
        const int status = std::system(cmd.c_str());
        *err = ReadFile(dir + "/err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Gold blocks in the region files of every world.
    int GoldInAllWorlds() {
        int count = 0;
        for (const auto& world : fs::directory_iterator(dir + "/Worlds")) {
            fs::rename(world.path(), dir + "/Worlds/e2e");
            count += CountInRegions(kGoldBlock);
            fs::rename(dir + "/Worlds/e2e", world.path());
        }
        return count;
    }
};

TEST_F(MenuToGameEndToEnd, NewWorldPlaceMainMenuContinueAndTheBlockIsThere) {
    fs::remove_all(dir + "/Worlds/e2e");  // a fresh install: no world yet
    // The title moves on after 2 s; a new world opens 1 s after the press; the player lands about
    // 150 frames after the game scene starts.
    const std::string play = Write("menu.txt",
                                   "at 150 press \"New world\"\n"
                                   "at 151 release \"New world\"\n"
                                   "at 420 press \"Got it\"\n"
                                   "at 421 release \"Got it\"\n"
                                   "at 430 press \"Hotbar toggle\"\n"
                                   "at 431 release \"Hotbar toggle\"\n"
                                   "at 440 press \"Gold block\"\n"
                                   "at 441 release \"Gold block\"\n"
                                   "at 442 press \"Hotbar toggle\"\n"
                                   "at 443 release \"Hotbar toggle\"\n"
                                   "at 450 look 0 -4\n"
                                   "at 460 press Place\n"
                                   "at 462 release Place\n"
                                   "at 470 press Settings\n"
                                   "at 471 release Settings\n"
                                   "at 480 press \"Main menu\"\n"
                                   "at 481 release \"Main menu\"\n"
                                   "at 540 press Continue\n"
                                   "at 541 release Continue\n"
                                   "at 800 quit\n");
    std::string err;
    ASSERT_EQ(KavaltFromTheTitle("--input-script '" + play + "' --report '" + dir + "/r.json'", &err), 0) << err;
    const nlohmann::json report = Report("r.json");
    EXPECT_EQ(report["scene"], "Sahne1") << report.dump();
    ASSERT_TRUE(report["player"].is_object()) << report.dump();
    EXPECT_EQ(report["player"]["grounded"], true);
    // One world was made, the block went into it with Main menu, and Continue opened it again.
    std::vector<std::string> worlds;
    for (const auto& w : fs::directory_iterator(dir + "/Worlds")) worlds.push_back(w.path().filename().string());
    ASSERT_EQ(worlds.size(), 1u);
    EXPECT_EQ(report["world"]["name"], worlds[0]);
    EXPECT_EQ(GoldInAllWorlds(), 1);
}

}  // namespace
}  // namespace kv
