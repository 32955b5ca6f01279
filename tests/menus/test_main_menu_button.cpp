// The settings panel's "Main menu": the player's keys and the world are written at once, then the
// menu loads; a world that cannot be written keeps the player in the game.
#include "menus/MainMenuButton.h"
#include "core/WorldStore.h"
#include "platform/Log.h"
#include "platform/ui/UiLookup.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"
#include "player/MouseLook.h"
#include "player/PlayerSystem.h"
#include "platform/Camera.h"
#include "tests/menus/MenuFixture.h"

namespace kv::menutest {
namespace {

// Checks the button that leaves a running game: one click stores the player's keys and saves the
// world before it returns, and the menu scene loads on the next frame. This store stands in for
// the real one, counting instant saves and failing on demand through `works`, so the tests can
// follow both outcomes without writing blocks. The fixture hands it to the engine through the
// static Engine::Store and puts the earlier pointer back afterwards.
class CountingStore : public WorldStore {
public:
    int instantSaves = 0;
    bool works = true;
    void ResetTables() override {}
    Routine SaveAll() override { co_return; }
    bool SaveAllInstant() override {
        // Counted before the result is known, so a failed attempt is counted too.
        ++instantSaves;
        return works;
    }
    bool IsSaving() const override { return false; }
};

// The store is a member and Engine::Store is a static that outlives the test, so TearDown has to
// put the old pointer back before this object is destroyed.
struct MainMenuButtonTest : MenuFixture {
    CountingStore store;
    WorldStore* previousStore = nullptr;
    Button* button = nullptr;
    PlayerSystem* stats = nullptr;
    SceneObject* camera = nullptr;

    void SetUp() override {
        MenuFixture::SetUp();
        Screen::width = 1280, Screen::height = 720;
        previousStore = Engine::Store;
        Engine::Store = &store;
        Engine::Initialized = true;
        Engine::SetWorldName("castle");
        camera = rt.CreateObject("Main Camera");
        camera->transform().SetPosition({1, 20.85f, 3});
        camera->AddComponent<MouseLook>();
        stats = rt.CreateObject("Stats")->AddComponent<PlayerSystem>();
        SceneObject* canvas = rt.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        SceneObject* panel = rt.CreateObject("Settings Panel");
        panel->transform().SetParent(&canvas->transform(), false);
        // Centred on a 1280x720 screen, these offsets span x from 440 to 840 and y from 210 to
        // 510, the bounds the placement test compares with.
        panel->AddComponent<Image>()->SetRect({0.5f, 0.5f}, {0.5f, 0.5f}, {-200, -150}, {200, 150});
        button = AddMainMenuButton(*panel);
        Frames(1);
        stats->tecrübe = 42, stats->seviye = 3, stats->etsayisi = 7;
    }
    void TearDown() override {
        Engine::Store = previousStore;
        Engine::Initialized = false;
        MenuFixture::TearDown();
    }
};

TEST_F(MainMenuButtonTest, ItSitsOnThePanelAndIsFoundByItsLabel) {
    ASSERT_TRUE(button);
    EXPECT_EQ(button->label, "Main menu");
    EXPECT_EQ(FindVisibleUiElement("Main menu"), button);
    const ScreenRect r = button->Rect();
    EXPECT_GE(r.min.x, 440);
    EXPECT_LE(r.max.x, 840);
    EXPECT_GE(r.min.y, 210);
}

TEST_F(MainMenuButtonTest, ItStoresTheKeysSavesTheWorldOnceAndLoadsTheMenu) {
    // Loading a scene drops the objects SetUp made, so camera, stats and panel are built again and
    // the pointers renewed.
    rt.LoadSceneNow(2);  // in the game
    camera = rt.CreateObject("Main Camera");
    camera->transform().SetPosition({1, 20.85f, 3});
    camera->AddComponent<MouseLook>();
    stats = rt.CreateObject("Stats")->AddComponent<PlayerSystem>();
    SceneObject* panel = rt.CreateObject("Settings Panel");
    button = AddMainMenuButton(*panel);
    Frames(1);
    stats->tecrübe = 42, stats->seviye = 3, stats->etsayisi = 7;
    button->onClick();
    // Read before another frame runs: the save and the keys must be finished inside the click,
    // since the scene change follows on the next frame.
    EXPECT_EQ(store.instantSaves, 1);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("PX"), 1);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("PY"), 20.85f);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("PZ"), 3);
    EXPECT_EQ(Prefs::GetString("WorldName"), "castle");
    EXPECT_EQ(Prefs::GetInt("Tecrübe"), 42);
    EXPECT_EQ(Prefs::GetInt("Seviye"), 3);
    EXPECT_EQ(Prefs::GetInt("EtSayisi"), 7);
    EXPECT_EQ(Prefs::GetInt("Giris"), 1);
    Frames(1);
    EXPECT_EQ(rt.ActiveSceneName(), "Menu");
    // Leaving the game scene must not trigger a second save.
    EXPECT_EQ(store.instantSaves, 1);
}

TEST_F(MainMenuButtonTest, AWorldThatCannotBeWrittenKeepsThePlayerInTheGame) {
    rt.LoadSceneNow(2);
    SceneObject* panel = rt.CreateObject("Settings Panel");
    button = AddMainMenuButton(*panel);
    Frames(1);
    store.works = false;
    LogCapture log;
    button->onClick();
    // A successful click needs one frame to change scene, so two are enough to show that none was
    // requested.
    Frames(2);
    EXPECT_EQ(rt.ActiveSceneName(), "Sahne1");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Main menu: the world could not be saved; staying in the game"));
    EXPECT_EQ(button->label, MainMenuButton::kSaveFailed);
    // Once the disk takes it again, the same button leaves.
    store.works = true;
    button->onClick();
    Frames(1);
    EXPECT_EQ(rt.ActiveSceneName(), "Menu");
}

}  // namespace
}  // namespace kv::menutest
