// The run report built in the process: the world part from the engine, creature counts from
// tags (with those standing and those hidden), and sections the game layer registers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include "app/RunReport.h"
#include "core/ChunkManager.h"
#include "core/Engine.h"
#include "creatures/YaratikYonetimi.h"
#include "game/ReportSections.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "tests/support/TempFolder.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/PhysicsWorld.h"

namespace kv {
namespace {

// Sections, the world's name, path and seed, and the chunk table are static and outlive a test, so
// they are set before each one; the runtime is new every time.
struct RunReportTest : testing::Test {
    Runtime rt;
    void SetUp() override {
        ReportSections::Clear();
        Engine::WorldName = "demo";
        // The ".." and the closing slash are deliberate: the report must give the folder in its
        // plain form, /tmp/Worlds/demo.
        Engine::WorldPath = "/tmp/data/../Worlds/demo/";
        Engine::WorldSeed = 1234;
        ChunkManager::Chunks.clear();
    }
    void TearDown() override {
        ReportSections::Clear();
        Engine::WorldName.clear();
        Engine::WorldPath.clear();
        Engine::WorldSeed = 0;
    }
};

TEST_F(RunReportTest, FramesTimeAndTheWorld) {
    // 30 steps of 0.5 s make exactly 15 s, as 0.5 has no rounding error in binary.
    for (int i = 0; i < 30; ++i) rt.step(0.5);
    nlohmann::json r = BuildRunReport(rt);
    EXPECT_EQ(r["frames"], 30);
    EXPECT_DOUBLE_EQ(r["gameSeconds"].get<double>(), 15.0);
    EXPECT_EQ(r["world"]["name"], "demo");
    EXPECT_EQ(r["world"]["folder"], "/tmp/Worlds/demo");
    EXPECT_EQ(r["world"]["seed"], 1234);
    EXPECT_EQ(r["world"]["chunksLoaded"], 0);
    // A seed of 0 counts as not read, so the report holds null instead of the number 0.
    Engine::WorldSeed = 0;
    EXPECT_TRUE(BuildRunReport(rt)["world"]["seed"].is_null()) << "no seed read yet";
}

TEST_F(RunReportTest, WithoutAPlayerSectionThePlayerIsNullAndCreaturesAreCountedByTag) {
    for (const char* tag : {"Evcil", "Evcil", "Saldirgan", "Player"}) rt.CreateObject("c")->tag = tag;
    rt.CreateObject("gone")->tag = "Evcil";
    // Three objects carry "Evcil" at this point. Whichever one is found and destroyed, two remain,
    // which is the tame count expected below.
    rt.Destroy(rt.FindWithTag("Evcil"));
    rt.step(0.02);
    SceneObject* hidden = rt.CreateObject("hidden");
    hidden->tag = "Saldirgan";
    // An inactive object drops out of the counts altogether: hostile stays at 1, and hidden stays
    // at 0 because that number is for creatures whose model is switched off.
    hidden->SetActive(false);
    nlohmann::json r = BuildRunReport(rt);
    EXPECT_TRUE(r.contains("player"));
    EXPECT_TRUE(r["player"].is_null());
    EXPECT_EQ(r["creatures"], (nlohmann::json{{"tame", 2}, {"hostile", 1}, {"grounded", 0}, {"hidden", 0}}));
}

// Creatures on a floor and one falling beside it: how many stand, how many are hidden.
TEST_F(RunReportTest, CreaturesStandingOnTheGroundAndHiddenOnesAreCounted) {
    PhysicsWorld physics(rt);
    SceneObject* floor = rt.CreateObject("floor");
    floor->transform().SetPosition({0, -0.5f, 0});
    // A box 1 high centred at y -0.5 has its top at y 0, and 20 wide it ends at x 10, far short of
    // the creature at x 100.
    floor->AddComponent<BoxCollider>()->size = {20, 1, 20};
    // Builds a creature with a controller, a renderer and the component whose ShowModel hides it,
    // and returns that component.
    auto creature = [&](const char* tag, glm::vec3 at) {
        SceneObject* c = rt.CreateObject("creature");
        c->tag = tag;
        c->transform().SetPosition(at);
        c->AddComponent<CharacterController>()->height = 1.2f;
        c->AddComponent<Renderer>();
        return c->AddComponent<YaratikYonetimi>();
    };
    creature("Evcil", {0, 3, 0});
    creature("Saldirgan", {3, 3, 0});
    YaratikYonetimi* away = creature("Evcil", {100, 3, 0});  // nothing under it: it falls
    for (int i = 0; i < 3; ++i) rt.step(0.02);
    away->ShowModel(false);  // as the fall rescue hides it
    const nlohmann::json r = BuildRunReport(rt);
    // The hidden creature still counts as tame, unlike the inactive object in the test before.
    // Grounded is 2 because the one at x 100 has no floor.
    EXPECT_EQ(r["creatures"], (nlohmann::json{{"tame", 2}, {"hostile", 1}, {"grounded", 2}, {"hidden", 1}}));
}

TEST_F(RunReportTest, RegisteredSectionsReplaceTheDefaultsAndAddTheirOwn) {
    ReportSections::Register("player", [] { return nlohmann::json{{"health", 100}, {"dead", false}}; });
    // A registered section replaces the default whole: these counts come from the function, not
    // from tags.
    ReportSections::Register("creatures", [] { return nlohmann::json{{"tame", 3}, {"hostile", 4}}; });
    ReportSections::Register("extra", [] { return nlohmann::json(7); });
    ReportSections::Register("extra", [] { return nlohmann::json(8); });  // again: replaces
    nlohmann::json r = BuildRunReport(rt);
    EXPECT_EQ(r["player"]["health"], 100);
    EXPECT_EQ(r["creatures"]["hostile"], 4);
    EXPECT_EQ(r["extra"], 8);
    // Four registrations under three names leave three sections.
    EXPECT_EQ(ReportSections::All().size(), 3u);
    // Without its section the player goes back to the default null.
    ReportSections::Unregister("player");
    EXPECT_TRUE(BuildRunReport(rt)["player"].is_null());
}

TEST_F(RunReportTest, AFailingSectionIsNullAndLogged) {
    ReportSections::Register("player", []() -> nlohmann::json { throw std::runtime_error("no player object"); });
    // The capture has to exist before the report is built, since the error is logged during that
    // call.
    LogCapture log;
    nlohmann::json r = BuildRunReport(rt);
    EXPECT_TRUE(r["player"].is_null());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Run report: the section \"player\" failed: no player object"));
    EXPECT_EQ(r["frames"], 0) << "the rest of the report is there";
}

// A world folder made outside the game can be named in bytes that are not UTF-8; the report
// still gets written, with U+FFFD for each such byte.
TEST_F(RunReportTest, StringsThatAreNotUtf8AreWrittenReplacedNeverThrown) {
    // Two bytes that can never occur in UTF-8, so the name comes back as two U+FFFD, each written
    // as the three bytes EF BF BD.
    Engine::WorldName = "\xff\xfe";
    ReportSections::Register("menu", [] { return nlohmann::json{{"worlds", {"ok", "caf\xe9"}}}; });
    test::TempFolder dir;
    const std::string path = dir / "report.json";
    const FileStatus st = WriteRunReport(path, rt);
    ASSERT_TRUE(st) << st.error;
    // The JSON parser rejects invalid UTF-8, so reading the file back also shows that every bad
    // byte was replaced.
    const nlohmann::json r = nlohmann::json::parse(Files::ReadText(path).value.value());
    EXPECT_EQ(r["world"]["name"], "\xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_EQ(r["menu"]["worlds"], (nlohmann::json{"ok", "caf\xef\xbf\xbd"}));
}

// Checked again when the run ends: something may have taken the path while it ran.
TEST_F(RunReportTest, AReportIsNeverWrittenOverWhatIsNotARegularFile) {
    test::TempFolder dir;
    const std::string pipe = dir / "pipe";
    // Opening a pipe for writing normally waits for a reader, so the type has to be checked before
    // the open or the run would hang at its end.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const FileStatus st = WriteRunReport(pipe, rt);
    EXPECT_FALSE(st);
    EXPECT_EQ(st.error, pipe + ": it is a pipe, not a regular file; a report is written only to a regular file or a new path");
    // The pipe must still be there: a report moved into place over it would also have destroyed
    // it.
    EXPECT_EQ(std::filesystem::symlink_status(pipe).type(), std::filesystem::file_type::fifo);
    // The first call creates the file and the second finds a regular file, the one kind that may
    // be overwritten.
    ASSERT_TRUE(WriteRunReport(dir / "new.json", rt));
    ASSERT_TRUE(WriteRunReport(dir / "new.json", rt)) << "a report replaces an older one";
}

}  // namespace
}  // namespace kv
