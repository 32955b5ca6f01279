// The game flow in one process with the real scenes: the title, the menu, a new world, a block
// placed, "Main menu", continue, and the block is there; a created world gets its own seed.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/ChunkManager.h"
#include "core/Voxel.h"
#include "game/GameScene.h"
#include "game/Scenes.h"
#include "menus/MainMenuButton.h"
#include "menus/MenuSystem.h"
#include "menus/MenuYonetimi.h"
#include "menus/WorldFolders.h"
#include "platform/Files.h"
#include "platform/Prefs.h"
#include "platform/Runtime.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/Widgets.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VoxelStatics.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
// Drives the real scenes through one Runtime, from the intro to the menu, into a world and back,
// using the same calls the buttons make. The world's name and seed live in static Engine fields,
// the prefs and files in a temporary data folder, and the tests check that what is left there is
// enough to bring a world back. Scene changes and chunk loading take frames, so each step forward
// is followed by stepped time or by a wait for terrain.
constexpr double kFrame = 1.0 / 60;

// Returns the first match among the active objects, or null. The tests use the result without a
// check, so they have to be in the scene that holds the component.
template <class T>
T* FindComponent(Runtime& rt) {
    for (SceneObject* o : rt.ActiveObjects())
        if (T* c = o->GetComponent<T>()) return c;
    return nullptr;
}

struct MenuFlowTest : testing::Test {
    test::TempFolder dir;
    std::string previousData;
    Runtime rt;
    PhysicsWorld physics{rt};
    const glm::vec3 spot{55, 0, 150};  // where a first run puts the player, whose chunks load around it

    // The order matters: statics are reset first, then files and prefs are pointed at the
    // temporary folder, and only then is the first scene loaded, so nothing from the user's own
    // data or an earlier test is read. The loader position is set before the scenes that use it
    // are registered.
    void SetUp() override {
        voxeltest::ResetVoxelStatics();
        Engine::WorldSeed = 0;
        Time::Reset();
        previousData = Files::DataFolder();
        ASSERT_TRUE(Files::SetDataFolder(dir / "data"));
        ASSERT_TRUE(Prefs::Open(dir / "data"));
        GameSceneOptions::loaderPosition = glm::vec3(spot.x, 40, spot.z);
        RegisterScenes(rt);
        rt.LoadSceneNow(kIntroScene);
    }
    // These settings are static and would leak into the next test; the prefs are closed while the
    // temporary folder is still the data folder.
    void TearDown() override {
        GameSceneOptions::loaderPosition.reset();
        Prefs::Close();
        Files::SetDataFolder(previousData);
        voxeltest::ResetVoxelStatics();
    }
    // Adding 0.5 before the cast rounds to the nearest frame, so 2.1 seconds gives 126 steps even
    // if the division lands just under 126.
    void Seconds(double s) {
        for (int i = 0; i < static_cast<int>(s / kFrame + 0.5); ++i) rt.step(kFrame);
    }
    // The height of the ground at the spot, once its chunks are in: the first solid voxel from above.
    std::optional<int> Ground() {
        // The cell above must be loaded and empty, so the underside of a chunk that is not in yet
        // is not mistaken for the surface. The scan covers y 120 down to -39.
        for (int y = 120; y > -40; --y) {
            const std::uint16_t id = At(static_cast<float>(y));
            if (id != 0 && id != 65535 && At(static_cast<float>(y + 1)) == 0) return y;
        }
        return std::nullopt;
    }
    // A position without a chunk gives 65535, the same value as a voxel that is not loaded, so
    // callers have one case to handle.
    std::uint16_t At(float y) {
        auto v = Engine::PositionToVoxelInfo({spot.x, y, spot.z});
        return v && v->chunk ? v->chunk->GetVoxel(v->index) : 65535;
    }
    // Waits at most 600 frames, ten seconds of game time. The test is on whether a height was
    // found, so ground at height 0 counts too.
    void InGameUntilTheGroundIsIn() {
        for (int i = 0; i < 600 && !Ground(); ++i) rt.step(kFrame);
        ASSERT_TRUE(Ground()) << "no terrain under the spot";
    }
};

TEST_F(MenuFlowTest, NewWorldPlaceABlockMainMenuContinueAndTheBlockIsThere) {
    EXPECT_EQ(rt.ActiveSceneName(), "Intro");
    Seconds(2.1);
    ASSERT_EQ(rt.ActiveSceneName(), "Menu");
    FindComponent<MenuYonetimi>(rt)->StartNew();
    // Kept aside because the name has to be compared after the way through the menu.
    const std::string world = Engine::WorldName;
    Seconds(1.1);
    ASSERT_EQ(rt.ActiveSceneName(), "Sahne1");
    InGameUntilTheGroundIsIn();
    const float top = static_cast<float>(*Ground());
    auto above = Engine::PositionToVoxelInfo({spot.x, top + 1, spot.z});
    ASSERT_TRUE(above && above->chunk);
    // The cell has to be empty first, otherwise finding a 6 there later would prove nothing.
    ASSERT_EQ(At(top + 1), 0);
    Voxel::PlaceBlock(*above, 6);
    ASSERT_EQ(At(top + 1), 6);

    // The settings panel's way back, as the game scene adds it.
    SceneObject* panel = rt.CreateObject("Settings Panel");
    Button* back = AddMainMenuButton(*panel);
    rt.step(kFrame);
    back->onClick();
    rt.step(kFrame);
    ASSERT_EQ(rt.ActiveSceneName(), "Menu");
    // Both traces of the world must exist before it is continued: its name in the prefs and a seed
    // file in its folder.
    EXPECT_EQ(Prefs::GetString("WorldName"), world);
    EXPECT_TRUE(fs::exists(WorldFolders::FolderOf(world) + "seed"));

    FindComponent<MenuYonetimi>(rt)->LoadWorld();
    Seconds(1.1);
    ASSERT_EQ(rt.ActiveSceneName(), "Sahne1");
    EXPECT_EQ(Engine::WorldName, world);
    // The chunks come in anew after the scene change, so the cell can be read only once the ground
    // is back.
    InGameUntilTheGroundIsIn();
    EXPECT_EQ(At(top + 1), 6) << "the placed block came back from the world's region files";
}

TEST_F(MenuFlowTest, ACreatedWorldGetsItsOwnFolderAndSeed) {
    Seconds(2.1);
    FindComponent<MenuYonetimi>(rt)->StartNew();
    Seconds(1.1);
    InGameUntilTheGroundIsIn();
    const int firstSeed = Engine::WorldSeed;
    // A first seed other than 0 is needed for the check after CreateWorld to mean anything, since
    // a seed that was 0 all along would pass it too.
    ASSERT_NE(firstSeed, 0);
    SceneObject* panel = rt.CreateObject("Settings Panel");
    Button* back = AddMainMenuButton(*panel);
    rt.step(kFrame);
    back->onClick();
    rt.step(kFrame);
    ASSERT_EQ(rt.ActiveSceneName(), "Menu");

    MenuSystem* form = FindComponent<MenuSystem>(rt);
    form->worldname->text = "castle";
    form->CreateWorld();
    // Read before the next frame, while the new scene has not yet started and chosen a seed of its
    // own.
    EXPECT_EQ(Engine::WorldSeed, 0) << "the last world's seed is not carried over";
    rt.step(kFrame);
    ASSERT_EQ(rt.ActiveSceneName(), "Sahne1");
    InGameUntilTheGroundIsIn();
    EXPECT_EQ(Engine::WorldName, "castle");
    EXPECT_EQ(Engine::WorldPath, WorldFolders::FolderOf("castle"));
    FileResult<std::string> seed = Files::ReadText(WorldFolders::FolderOf("castle") + "seed");
    ASSERT_TRUE(seed) << seed.error;
    // The file holds the seed as plain decimal text, so it is compared as a string with the seed
    // the running world uses.
    EXPECT_EQ(*seed.value, std::to_string(Engine::WorldSeed));
}

}  // namespace
}  // namespace kv
