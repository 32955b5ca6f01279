// New world, continue and the create-world form: which world the game scene opens, and when.
#include "menus/MenuSystem.h"
#include "menus/MenuYonetimi.h"
#include "platform/Log.h"
#include "platform/ui/Widgets.h"
#include "tests/menus/MenuFixture.h"

namespace kv::menutest {
namespace {

// Drives the menu's two components directly, with no real scene content: a test calls a menu
// method, advances frames, then checks the world statics in Engine, the stored preference and the
// active scene. Index 1 is the menu the fixture starts in and index 2 the game, so built[2] counts
// how often the game was opened. Both components share one loading panel, which starts hidden so
// that its becoming active shows a world was accepted.
struct MainMenuTest : MenuFixture {
    MenuYonetimi* menu = nullptr;
    MenuSystem* form = nullptr;
    SceneObject* loading = nullptr;
    TextInput* field = nullptr;
    Text* warning = nullptr;

    void SetUp() override {
        // Has to come first: it opens the preferences, clears the world statics and loads scene 1
        // before the menu objects are created.
        MenuFixture::SetUp();
        SceneObject* o = rt.CreateObject("Menu");
        loading = rt.CreateObject("Loading Panel");
        loading->SetActive(false);
        menu = o->AddComponent<MenuYonetimi>();
        menu->loadingpanel = loading;
        form = o->AddComponent<MenuSystem>();
        field = rt.CreateObject("World name")->AddComponent<TextInput>();
        warning = rt.CreateObject("Warning")->AddComponent<Text>();
        form->worldname = field;
        form->warningtext = warning;
        form->loadingpanel = loading;
        // The first frame runs only after every reference is wired, so no component updates with a
        // null widget.
        Frames(1);
    }
};

TEST_F(MainMenuTest, NewWorldShowsLoadingNamesTheWorldAndOpensTheGameASecondLater) {
    Engine::WorldSeed = 777;  // left from a world played before
    menu->StartNew();
    EXPECT_TRUE(loading->activeSelf());
    const std::string name = Engine::WorldName;
    EXPECT_EQ(name.find_first_not_of("0123456789"), std::string::npos) << name;
    EXPECT_EQ(Engine::WorldSeed, 0);
    EXPECT_EQ(Engine::WorldPath, WorldFolders::FolderOf(name));
    // Frames are 1/60 s, so 59 stay just under the one-second delay; the next two bring it to
    // 61/60, about 1.02 s.
    Frames(59);  // 0.98 s
    EXPECT_EQ(rt.ActiveSceneIndex(), 1);
    Frames(2);
    EXPECT_EQ(rt.ActiveSceneIndex(), 2);
    EXPECT_EQ(built[2], 1);
    // The world that opens is the one played last, even if the run never quits cleanly.
    EXPECT_EQ(Prefs::GetString("WorldName"), name);
}

TEST_F(MainMenuTest, TwoQuickNewWorldPressesOpenTheLastNameOnce) {
    menu->StartNew();
    const std::string first = Engine::WorldName;
    Frames(30);
    menu->StartNew();
    const std::string second = Engine::WorldName;
    EXPECT_NE(first, second);
    EXPECT_EQ(second.rfind("World", 0), 0u) << "a name was set in this run";
    // Now 70 frames (1.17 s) after the first press but only 40 (0.67 s) after the second: the
    // first press's delay opens the game, with the name the second one set.
    Frames(40);
    EXPECT_EQ(rt.ActiveSceneIndex(), 2);
    EXPECT_EQ(Engine::WorldName, second);
    // Carries the run past one second after the second press too, so a second load would raise
    // built[2] to 2.
    Frames(60);
    EXPECT_EQ(built[2], 1);
}

TEST_F(MainMenuTest, ContinueOnAFreshInstallStartsANewWorldAndSaysSo) {
    LogCapture log;
    // No WorldName is stored yet, so continuing falls back to the new-world path, with its
    // digit-only name and one-second delay.
    menu->LoadWorld();
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Eski dünya yok"));
    EXPECT_TRUE(loading->activeSelf());
    EXPECT_FALSE(Engine::WorldName.empty());
    EXPECT_EQ(Engine::WorldName.find_first_not_of("0123456789"), std::string::npos);
    Frames(61);
    EXPECT_EQ(rt.ActiveSceneIndex(), 2);
}

TEST_F(MainMenuTest, ContinueReopensTheStoredWorld) {
    Prefs::SetString("WorldName", "castle");
    // A leftover seed, which must be back to 0 before the stored world opens.
    Engine::WorldSeed = 5;
    LogCapture log;
    menu->LoadWorld();
    EXPECT_EQ(Engine::WorldName, "castle");
    EXPECT_EQ(Engine::WorldSeed, 0);
    EXPECT_EQ(Engine::WorldPath, WorldFolders::FolderOf("castle"));
    EXPECT_FALSE(log.Contains(LogLevel::Info, "Eski dünya yok"));
    Frames(61);
    EXPECT_EQ(rt.ActiveSceneIndex(), 2);
}

TEST_F(MainMenuTest, AStoredNameThatWouldLeaveTheWorldsFolderIsNeverOpened) {
    Prefs::SetString("WorldName", "../../etc");
    LogCapture log;
    menu->LoadWorld();
    // The refused name is replaced by a new world's, so the player still gets into a game.
    EXPECT_NE(Engine::WorldName, "../../etc");
    EXPECT_EQ(Engine::WorldName.find('/'), std::string::npos);
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "The stored world \"../../etc\" cannot be opened: A world name cannot contain / or \\"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Eski dünya yok"));
}

TEST_F(MainMenuTest, CreateWorldRefusesEmptyAndUnsafeNamesWithAWarning) {
    struct Case {
        std::string typed, warning;
    };
    // Blanks at the ends don't count: three spaces are refused as empty, and " .. " gets the same
    // warning as "..". In the last row, \xe9 starts a multi-byte UTF-8 sequence that never
    // continues.
    for (const Case& c : std::vector<Case>{
             {"", "World Name Not Be Null!"},
             {"   ", "World Name Not Be Null!"},
             {"..", "A world cannot be called . or .."},
             {" .. ", "A world cannot be called . or .."},
             {"../../home", "A world name cannot contain / or \\"},
             {"tab\there", "A world name cannot contain control characters"},
             {"\xff\xfe", "A world name must be UTF-8 text"},  // a script can type any bytes
             {"caf\xe9", "A world name must be UTF-8 text"},
         }) {
        field->text = c.typed;
        form->CreateWorld();
        EXPECT_EQ(warning->text, c.warning) << c.typed;
        EXPECT_TRUE(Engine::WorldName.empty());
        EXPECT_FALSE(loading->activeSelf());
    }
    // Two seconds, twice the new-world delay, so a load queued by any refused name would have
    // shown up.
    Frames(120);
    EXPECT_EQ(rt.ActiveSceneIndex(), 1);
    EXPECT_EQ(built[2], 0);
}

TEST_F(MainMenuTest, CreateWorldOpensTheTypedWorldWithItsOwnSeedAndFolder) {
    Engine::SetWorldName("World4");
    Engine::WorldSeed = 4321;  // the world played before this one
    // Only the outer blanks are dropped; the inner space and the non-ASCII letter stay in the name
    // and the folder.
    field->text = "  Sunny valley ç ";
    // A warning left from an earlier refusal, to show that success clears it.
    warning->text = "World Name Not Be Null!";
    form->CreateWorld();
    EXPECT_EQ(Engine::WorldName, "Sunny valley ç");
    // The seed of the world before must not be written into the new one.
    EXPECT_EQ(Engine::WorldSeed, 0);
    EXPECT_EQ(Engine::WorldPath, WorldFolders::FolderOf("Sunny valley ç"));
    EXPECT_EQ(warning->text, "");
    EXPECT_EQ(Prefs::GetString("WorldName"), "Sunny valley ç");
    // One frame is enough here, unlike the one-second wait after StartNew.
    Frames(1);
    EXPECT_EQ(rt.ActiveSceneName(), "Sahne1");
}

}  // namespace
}  // namespace kv::menutest
