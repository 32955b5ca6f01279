// A headless run on the fixed step replays exactly: the same world seed, script and flags give the
// same report and the same region files, byte for byte, with 0, 1 or 14 workers and while every
// core is busy with other work. The budget is tight enough that a budget on the wall clock would
// end most frames' chunk work at a different place in every run.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/support/BusyLoad.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a run leaves: its report and its world's files.
struct RunRecord {
    int exitCode = -1;
    std::string report;
    std::map<std::string, std::string> worldFiles;  // name -> bytes
    std::string err;
};

struct ReplayedRunTest : testing::Test {
    std::string dir;
    void SetUp() override {
        dir = testing::TempDir() + "kavelt_replay_" + std::to_string(getpid()) + "_" +
              testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir + "/assets");
        // A small world (spawn distance 3) and a chunk budget of 1/3000 s a frame.
        fs::copy_file(std::string(KAVELT_ASSETS_DIR) + "/blocks.json", dir + "/assets/blocks.json");
        std::string engine = ReadFile(std::string(KAVELT_ASSETS_DIR) + "/engine.json");
        for (auto [key, value] : {std::pair{"\"chunkSpawnDistance\": ", "3"}, {"\"targetFPS\": ", "3000"}}) {
            const std::size_t at = engine.find(key);
            ASSERT_NE(at, std::string::npos) << key;
            const std::size_t from = at + std::string(key).size();
            engine.replace(from, engine.find(',', from) - from, value);
        }
        std::ofstream(dir + "/assets/engine.json") << engine;
        // Walk, turn, jump, walk sideways: the player crosses chunk borders, so sequences start
        // and stop while the world streams in.
        std::ofstream(dir + "/walk.txt") << "at 1 key down W\n"
                                            "at 180 look 30 0\n"
                                            "at 220 key down Space\n"
                                            "at 222 key up Space\n"
                                            "at 320 key up W\n"
                                            "at 325 key down D\n"
                                            "at 400 key up D\n";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Each run starts from the same fresh data folder and world (seed file only), in the same
    // place, so even the report's folder is the same.
    RunRecord Run(int workers) {
        fs::remove_all(dir + "/data");
        fs::remove_all(dir + "/Worlds");
        fs::create_directories(dir + "/Worlds/replay");
        std::ofstream(dir + "/Worlds/replay/seed") << "21";
        const std::string cmd = "KAVELT_RANDOM_SEED=5 KAVELT_ASSETS='" + dir + "/assets' timeout 120 '" +
                                std::string(KAVELT_BIN_DIR) + "/kavelt' --data '" + dir +
                                "/data' --headless --world replay --look 135,0 --frames 420 --save-at-exit --workers " +
                                std::to_string(workers) + " --input-script '" + dir + "/walk.txt' --report '" + dir +
                                "/report.json' >/dev/null 2>'" + dir + "/err.txt'";
        const int status = std::system(cmd.c_str());
        RunRecord r;
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.err = ReadFile(dir + "/err.txt");
        r.report = ReadFile(dir + "/report.json");
        for (const auto& e : fs::directory_iterator(dir + "/Worlds/replay"))
            r.worldFiles[e.path().filename().string()] = ReadFile(e.path().string());
        return r;
    }
};

TEST_F(ReplayedRunTest, TheSameRunGivesTheSameReportAndRegionFilesWithAnyWorkersUnderLoad) {
    const RunRecord first = Run(0);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // The run is worth comparing: the player walked on ground and the world was written.
    const nlohmann::json report = nlohmann::json::parse(first.report);
    ASSERT_TRUE(report["player"].is_object()) << first.report;
    EXPECT_EQ(report["player"]["grounded"], true) << first.report;
    EXPECT_GT(report["world"]["chunksLoaded"].get<int>(), 200);
    int regions = 0;
    for (const auto& [name, bytes] : first.worldFiles) regions += name.ends_with(",.region");
    EXPECT_GT(regions, 0);

    struct Case {
        int workers;
        bool busy;
    };
    for (const Case& c : {Case{0, true}, Case{1, false}, Case{14, false}}) {
        SCOPED_TRACE(std::to_string(c.workers) + " workers" + (c.busy ? ", every core busy" : ""));
        // Half the hardware threads (at least 2) spin beside the run: every thread's timing moves,
        // and the run stays short under the sanitizers.
        std::optional<test::BusyLoad> load;
        if (c.busy) load.emplace(static_cast<int>(std::max(2u, std::thread::hardware_concurrency() / 2)));
        const RunRecord r = Run(c.workers);
        load.reset();
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.report, first.report);
        ASSERT_EQ(r.worldFiles.size(), first.worldFiles.size());
        for (const auto& [name, bytes] : first.worldFiles) {
            auto it = r.worldFiles.find(name);
            ASSERT_NE(it, r.worldFiles.end()) << name;
            EXPECT_TRUE(it->second == bytes) << name << " differs";
        }
    }
}

}  // namespace
}  // namespace kv
