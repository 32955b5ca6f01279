// The game scene as the game builds it, stepped with the manual clock on real terrain: its
// parts and their order, the HUD's tagged elements and texts, the loading screen until the
// player lands, the hotbar, the place button, the desktop controls and the player report.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <functional>
#include <string>
#include <vector>

#include "content/storage/ChunkDataFiles.h"
#include "core/Chunk.h"
#include "core/ChunkManager.h"
#include "core/Engine.h"
#include "game/GameScene.h"
#include "game/ContentFiles.h"
#include "game/HudHotbar.h"
#include "game/HudLoadingProgress.h"
#include "game/PlayerReport.h"
#include "game/Scenes.h"
#include "interaction/ExampleInventory.h"
#include "platform/Camera.h"
#include "platform/Files.h"
#include "platform/Input.h"
#include "platform/MouseCapture.h"
#include "platform/Prefs.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/FirstPersonMotor.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/UiLookup.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"
#include "player/DesktopControls.h"
#include "player/GamepadControls.h"
#include "platform/physics/FirstPersonMotor.h"
#include "player/HotBarEvent.h"
#include "player/MobilePlayerMovement.h"
#include "platform/Random.h"
#include "player/MouseLook.h"
#include "player/PlayerSystem.h"
#include "player/YaratikHasar.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VoxelStatics.h"

namespace kv {
namespace {

// Builds the real game scene in a temporary world, feeds it input by hand and advances it in
// frames of 1/60 second, then reads objects, HUD texts, voxels and stored settings. Much of the
// state is static (input, camera, held block, engine, preferences), so the fixture resets it
// before loading the scene and again afterwards. Most tests call StepUntilGrounded first, because
// the player is made during the first frames and the loading screen covers the HUD until the
// landing. Those that press other HUD buttons mostly dismiss the first-run panel with "Got it"
// next. Fed input takes effect in the following Step.
constexpr double kFrame = 1.0 / 60.0;

class GameSceneTest : public ::testing::Test {
protected:
    // The order matters: statics are cleared first, then folder, seed file, world name and options
    // are set, and the scene is loaded last, since loading builds it from them.
    GameSceneTest() {
        voxeltest::ResetVoxelStatics();
        Input::Reset();
        MouseCapture::Request(false);
        Camera::main = nullptr;
        ExampleInventory::HeldBlock = 0;
        // A fixed size keeps literal click positions, such as {640, 400}, at the same place of the
        // HUD in every run.
        Screen::width = 1280, Screen::height = 720;
        // The data folder is new for each test, so preferences start empty and the game behaves as
        // on a first run, with the info panel open.
        Files::SetDataFolder(folder / "data");
        Prefs::Open(folder / "data");
        // A known landscape: the world's seed file is there before the scene looks for it.
        std::filesystem::create_directories(folder / "Worlds/scene");
        std::ofstream(folder / "Worlds/scene/seed") << "1234";
        Engine::SetWorldName("scene");
        Random::Seed(1234);  // the same trees and creatures every run
        GameSceneOptions::worldOnly = false;
        GameSceneOptions::loaderPosition.reset();
        GameSceneOptions::startLook.reset();
        for (FrameService* s : std::initializer_list<FrameService*>{&input, &ui}) rt.AddService(s);
        RegisterScenes(rt);
        rt.LoadSceneNow(kGameScene);
    }
    // This body runs while the runtime and the folder still exist, so the preferences are closed
    // before their folder goes. The members follow in reverse order of declaration, the folder
    // last.
    ~GameSceneTest() override {
        MouseCapture::Request(false);
        Input::Reset();
        Prefs::Close();
        voxeltest::ResetVoxelStatics();
        Engine::WorldSeed = 0;
    }

    // Sixty steps make one second of game time; the frame counts in the tests are chosen by that.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) rt.step(kFrame);
    }
    SceneObject* Player() const { return rt.FindWithTag("Player"); }
    CharacterController* Body() const { return Player()->GetComponent<CharacterController>(); }
    // Player() is asked first because Body() dereferences it, and it is null until the scene has
    // made the player. A disabled controller does not count as standing.
    bool Grounded() const { return Player() && Body()->enabled && Body()->isGrounded(); }
    // Until the player stands on the ground and the loading screen, which covers the HUD, is gone.
    bool StepUntilGrounded(int maxFrames = 900) {
        // A screen that the tag lookup no longer finds counts as gone, just like an inactive one.
        auto loading = [this] {
            SceneObject* screen = rt.FindWithTag("Loading");
            return screen && screen->activeSelf();
        };
        // The limit of 900 frames, 15 seconds of game time, turns a player who never lands into a
        // failed assertion instead of an endless loop. The state is read again after the loop, so
        // a landing in the last frame still counts.
        for (int i = 0; i < maxFrames && (!Grounded() || loading()); ++i) Step();
        return Grounded() && !loading();
    }
    // A finger (the mouse's left button) down on the element's centre in one frame, up in the next.
    void Press(UiElement* e) {
        // A fatal assertion in a helper returns from the helper alone: the test is marked as
        // failed, but its next lines still run.
        ASSERT_NE(e, nullptr);
        // Taken once, so that the release lands where the press did even if the element moves or
        // hides in between.
        const glm::vec2 at = e->Rect().Center();
        Input::FeedPointerDown(0, at);
        Step();
        Input::FeedPointerUp(0, at);
        Step();
    }
    // Down and up arrive within one frame, so this suits actions that react to the press itself.
    // For a held key, feed the two separately with steps in between.
    void Key(int key) {
        Input::FeedKeyDown(key);
        Input::FeedKeyUp(key);
        Step();
    }
    // Hidden elements come back as null, which the tests also use to prove that a panel is closed.
    UiElement* Element(const std::string& what) const { return FindVisibleUiElement(what); }

    test::TempFolder folder;
    // Must stay above physics, which is constructed from it and has to be destroyed before it.
    Runtime rt;
    PhysicsWorld physics{rt};
    InputService input;
    UiSystem ui;
};

TEST_F(GameSceneTest, TheEngineComesFirstAndThePlayerPartsFollowInOrder) {
    std::vector<std::string> names;
    for (SceneObject* o : rt.ActiveObjects()) names.push_back(o->name);
    // A missing name yields names.size(). As the comparisons below form a rising chain that ends
    // with HUD below names.size(), they also prove that all five objects exist.
    auto at = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    EXPECT_EQ(at("Engine"), 0);
    EXPECT_LT(at("Engine"), at("Spawnet"));
    EXPECT_LT(at("Spawnet"), at("Main Camera"));
    EXPECT_LT(at("Main Camera"), at("selected block graphics"));
    EXPECT_LT(at("selected block graphics"), at("HUD"));
    EXPECT_LT(at("HUD"), static_cast<long>(names.size()));

    Step(2);  // Spawnet makes the player
    SceneObject* player = Player();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->name, "Player(Clone)");
    EXPECT_FALSE(Body()->enabled) << "the controller waits for the ground probe";
    EXPECT_NE(player->GetComponent<DesktopControls>(), nullptr);
    EXPECT_NE(player->GetComponent<YaratikHasar>(), nullptr);
    EXPECT_NE(player->GetComponent<PlayerSystem>(), nullptr);
    EXPECT_EQ(Camera::main, rt.FindWithTag("MainCamera")->GetComponent<Camera>());
    EXPECT_EQ(Camera::main->Object().GetComponent<MouseLook>()->pl, player);
    EXPECT_EQ(Engine::WorldName, "scene") << "the chosen world is the one opened";
}

TEST_F(GameSceneTest, TheHudHasItsTaggedElementsAndTexts) {
    // The fly buttons are active when the player is made (it finds them by tag then).
    for (const char* tag : {"Engine", "MainCamera", "Joystick", "Loading", "Jump", "Yukari", "Asagi"})
        EXPECT_NE(rt.FindWithTag(tag), nullptr) << tag;
    Step(3);
    ASSERT_NE(rt.FindWithTag("Player"), nullptr);
    auto* movement = Player()->GetComponent<MobilePlayerMovement>();
    // Fatal, because the lines below dereference these pointers.
    ASSERT_TRUE(movement->jump && movement->yukari && movement->asagi && movement->savesucces);
    EXPECT_EQ(movement->jump->Object().name, "Jump");
    EXPECT_EQ(movement->yukari->Object().name, "Fly up");
    EXPECT_EQ(movement->asagi->Object().name, "Fly down");
    EXPECT_TRUE(movement->jump->Object().activeSelf());
    EXPECT_FALSE(movement->yukari->Object().activeSelf()) << "walk mode hides the fly buttons";
    EXPECT_FALSE(movement->savesucces->Object().activeSelf());

    // The meat button's first child carries the count: a new store gives 0 + 2.
    SceneObject* meat = rt.Find("Meat");
    ASSERT_NE(meat, nullptr);
    ASSERT_GT(meat->transform().ChildCount(), 0u);
    EXPECT_EQ(meat->transform().Child(0)->Object().GetComponent<Text>()->text, "2");
    Step();
    EXPECT_EQ(rt.Find("Health")->GetComponent<Text>()->text, "Health : 100");
    EXPECT_EQ(rt.Find("Hunger")->GetComponent<Text>()->text, "Hungry: 50");
    EXPECT_EQ(rt.Find("Level")->GetComponent<Text>()->text, "Level: 1");
    EXPECT_EQ(rt.Find("Experience")->GetComponent<Text>()->text, "Curr Exp: 0 / 100");
    // Found by name only while shown (inactive objects are not looked up).
    auto* stats = Player()->GetComponent<PlayerSystem>();
    EXPECT_TRUE(stats->infopanel->activeSelf()) << "first run";
    EXPECT_EQ(stats->infopanel, rt.Find("Info panel"));
    ASSERT_TRUE(stats->hasarpanel && stats->ölümui && stats->levelupText && stats->aclikuyaritext && stats->sagsuretext);
    EXPECT_FALSE(stats->hasarpanel->activeSelf());
    EXPECT_FALSE(stats->ölümui->activeSelf());
    EXPECT_FALSE(stats->levelupText->Object().activeSelf());
    EXPECT_FALSE(stats->aclikuyaritext->Object().activeSelf());
    EXPECT_EQ(stats->loadingScreen, rt.FindWithTag("Loading"));
    for (const char* label : {"Place", "Remove", "Save", "Settings", "Jump", "Eat", "Got it"})
        EXPECT_NE(Element(label), nullptr) << label;
    EXPECT_EQ(Element("Exit"), nullptr) << "the settings panel starts hidden";
}

TEST_F(GameSceneTest, TheLoadingScreenCountsChunksAndHidesOnceThePlayerStands) {
    Step();  // the player is made; no chunk is there yet
    SceneObject* loading = rt.FindWithTag("Loading");
    auto* progress = loading->GetComponent<HudLoadingProgress>();
    ASSERT_NE(progress, nullptr);
    // Nine columns of chunks, each reaching HeightRange layers up and down from the middle one: a
    // HeightRange of 3 would give 9 × 7 = 63.
    EXPECT_EQ(progress->wanted, 9 * (2 * Engine::HeightRange + 1));
    EXPECT_EQ(progress->ready, 0);
    EXPECT_EQ(loading->GetComponentInChildren<Text>()->text, "Kavelt");
    // The expected text comes from the same Label function, so this checks the numbers shown and
    // not the wording.
    EXPECT_EQ(rt.Find("Loading text")->GetComponent<Text>()->text, HudLoadingProgress::Label(0, progress->wanted));
    EXPECT_TRUE(loading->activeSelf());
    int frames = 0;
    // StepUntilGrounded is not used here, since the screen has to be checked in each frame before
    // the landing.
    while (!Grounded() && frames < 900) {
        EXPECT_TRUE(loading->activeSelf()) << "still falling at frame " << frames;
        Step();
        ++frames;
    }
    ASSERT_TRUE(Grounded());
    // The screen gets one more frame to notice the landing and hide.
    Step();
    EXPECT_FALSE(loading->activeSelf());
    // The count is of the chunks around where the player stands (how many depends on the budget).
    const glm::vec3 p = Player()->transform().position();
    int ready = 0, wanted = 0;
    // Count writes its results into the last two arguments. Only wanted is compared exactly; for
    // ready it is enough that some chunks were counted.
    HudLoadingProgress::Count(p.x, p.y, p.z, ready, wanted);
    EXPECT_GT(progress->ready, 0);
    EXPECT_EQ(progress->wanted, wanted);
}

TEST_F(GameSceneTest, HotbarSlotsAreTheBlocksThenTheTools) {
    BlockContent content;
    ASSERT_FALSE(LoadBlockContent(AssetsFolder() + "/blocks.json", content));
    const std::vector<int> codes = HotbarCodes(content);
    // Three tools and at least one block; with fewer, end() - 3 or front() below would not mean
    // what the checks assume.
    ASSERT_GE(codes.size(), 4u);
    // The tools close the list with the codes 28, 27 and 0. The search for banned codes therefore
    // stops before the last three, where these same numbers are right.
    EXPECT_EQ(std::vector<int>(codes.end() - 3, codes.end()), (std::vector<int>{28, 27, 0}));
    for (int banned : {0, 27, 28, 70})
        EXPECT_EQ(std::count(codes.begin(), codes.end() - 3, banned), 0) << banned;
    EXPECT_EQ(codes.front(), 1);
    // A slot's scene object is named after its code, which is why other tests find the bricks as
    // "13".
    for (int code : codes) EXPECT_NE(rt.Find(std::to_string(code)), nullptr) << code;
}

TEST_F(GameSceneTest, HotbarSlotsSelectBlocksAndToolsThroughPresses) {
    ASSERT_TRUE(StepUntilGrounded());
    Press(Element("Got it"));  // the first-run panel lies over everything else
    EXPECT_EQ(Element("Sword"), nullptr) << "the hotbar starts closed, off the screen";
    Press(Element("Hotbar toggle"));
    // Twenty frames are a third of a second. The slots have to be in place before their positions
    // are read for a press.
    Step(20);  // it slides in
    EXPECT_EQ(rt.Find("Hotbar arrow")->GetComponent<Text>()->text, ">");

    SceneObject* joystick = rt.FindWithTag("Joystick");
    UiElement* bricks = Element("13");
    ASSERT_NE(bricks, nullptr);
    {
        // Makes sure that the slot itself is topmost at its centre; if something lay over it, the
        // press below would go there instead.
        UiElement* hit = UiSystem::HitTest(bricks->Rect().Center());
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->Object().name, "13");
    }
    // Press is not used, because the joystick has to be checked between the down and the up.
    Input::FeedPointerDown(0, bricks->Rect().Center());
    Step();
    EXPECT_EQ(ExampleInventory::HeldBlock, 13);
    EXPECT_FALSE(joystick->activeSelf()) << "a block slot hides the stick while held";
    Input::FeedPointerUp(0, bricks->Rect().Center());
    Step();
    EXPECT_TRUE(joystick->activeSelf());

    auto* tools = Player()->GetComponent<YaratikHasar>();
    Press(Element("Pickaxe"));
    EXPECT_EQ(tools->elde, YaratikHasar::Silah::kazma);
    EXPECT_EQ(ExampleInventory::HeldBlock, 13) << "a tool keeps the held block";
    Press(Element("Hammer"));
    EXPECT_EQ(tools->elde, YaratikHasar::Silah::cekic);
    Step();
    EXPECT_EQ(PlayerReport()["tool"], "hammer");
    EXPECT_EQ(PlayerReport()["heldBlock"], 13);
}

TEST_F(GameSceneTest, ThePlaceButtonBuildsAtTheCrossAndRemoveTakesItAway) {
    ASSERT_TRUE(StepUntilGrounded());
    // The chunks around the player meshed, colliders and all (a busy machine takes more frames).
    for (int i = 0; i < 900; ++i) {
        // Read anew in each pass, since the wanted chunks depend on where the player is at that
        // moment.
        const glm::vec3 p = Player()->transform().position();
        int ready = 0, wanted = 0;
        HudLoadingProgress::Count(p.x, p.y, p.z, ready, wanted);
        if (ready == wanted) break;
        Step();
    }
    Step(5);
    // Creatures wander about; none may stand between the cross and the ground for this test.
    for (const char* tag : {"Evcil", "Saldirgan"})
        for (SceneObject* c : rt.FindAllWithTag(tag)) Destroy(c);
    Step();
    ExampleInventory::HeldBlock = 13;
    // Look down at the ground in front.
    auto* look = Camera::main->Object().GetComponent<MouseLook>();
    // The angle is set directly in place of mouse movement. The Step after it lets the look turn
    // the camera before the ray reads its forward direction.
    look->rotationY = -50;
    Step();
    // The ray yields the voxel it hits and, as adjacentIndex, the cell in front of the hit face,
    // where a new block goes. Without a hit within 6 units there is nothing to build on, so the
    // assertion ends the test.
    std::optional<VoxelInfo> aim =
        Engine::VoxelRaycast(Camera::main->transform().position(), Camera::main->transform().forward(), 6, false);
    ASSERT_TRUE(aim && aim->adjacentIndex);
    // Holds a position, not a copied value: GetVoxel on this same object gives 0, then 13, then 0
    // again as the world changes.
    const VoxelInfo target(*aim->adjacentIndex, aim->chunk);
    // The cell has to be empty beforehand, or finding 13 later would not prove that the button
    // placed it.
    ASSERT_EQ(target.GetVoxel(), 0);
    Press(Element("Place"));
    EXPECT_EQ(target.GetVoxel(), 13);
    // The new block now stands in the line of sight, so the same aim removes it and not the ground
    // behind it.
    Press(Element("Remove"));
    EXPECT_EQ(target.GetVoxel(), 0);
}

TEST_F(GameSceneTest, AClickInTheWorldCapturesTheMouseAndEscReleasesThenOpensSettings) {
    ASSERT_TRUE(StepUntilGrounded());
    Press(Element("Got it"));
    EXPECT_FALSE(Engine::SendCursorEvents) << "no block clicks without the captured mouse";

    // A click on a HUD button does not capture.
    Press(Element("Jump"));
    EXPECT_FALSE(MouseCapture::Captured());
    // A click on the world does, and does not also break a block.
    const std::size_t chunksBefore = ChunkManager::Chunks.size();
    // The point has to be free of HUD elements, as a click that lands on a button does not
    // capture.
    Input::FeedPointerDown(0, {640, 400});
    Step();
    EXPECT_TRUE(MouseCapture::Captured());
    Input::FeedPointerUp(0, {640, 400});
    Step();
    EXPECT_TRUE(Engine::SendCursorEvents);
    EXPECT_EQ(ChunkManager::Chunks.size(), chunksBefore);

    auto* look = Camera::main->Object().GetComponent<MouseLook>();
    // Esc does one thing per press: the first gives the mouse back, and only a press without a
    // captured mouse opens the panel.
    Key(DesktopControls::kEscape);
    EXPECT_FALSE(MouseCapture::Captured());
    EXPECT_FALSE(look->SettingsShown());
    Key(DesktopControls::kEscape);
    Step();
    EXPECT_TRUE(look->SettingsShown());
    EXPECT_NE(Element("Exit"), nullptr);
    // With the panel open a click does not capture; Esc closes it again.
    Input::FeedPointerDown(0, {40, 360});
    Step();
    Input::FeedPointerUp(0, {40, 360});
    Step();
    EXPECT_FALSE(MouseCapture::Captured());
    Key(DesktopControls::kEscape);
    Step();
    EXPECT_FALSE(look->SettingsShown());
}

// Both save buttons say what happened: with a folder in every region file's place nothing can be
// written, and neither claims the world was saved.
TEST_F(GameSceneTest, TheSaveButtonsSayTheWorldWasNotSavedWhenItWasNot) {
    ASSERT_TRUE(StepUntilGrounded());
    Press(Element("Got it"));
    // Many chunks share a region file; the set keeps each path once, so that a folder is made and
    // later deleted once per path.
    std::set<std::string> regions;
    for (auto& [key, chunk] : ChunkManager::Chunks)
        regions.insert(ChunkDataFiles::GetRegionPath(ChunkDataFiles::GetParentRegion(chunk->ChunkIndex)));
    ASSERT_FALSE(regions.empty());
    for (const std::string& r : regions) {
        // The file has to go first, as a folder cannot be created under a name that a file holds.
        // With the folder there, opening the path for writing fails.
        std::filesystem::remove(r);
        ASSERT_TRUE(Files::CreateFolders(r));
    }
    Text* hudMessage = Player()->GetComponent<MobilePlayerMovement>()->savesucces;
    ASSERT_NE(hudMessage, nullptr);
    Press(Element("Save"));
    EXPECT_TRUE(hudMessage->Object().activeSelf());
    EXPECT_EQ(hudMessage->text, MobilePlayerMovement::kNotSavedText);

    auto* look = Camera::main->Object().GetComponent<MouseLook>();
    Press(Element("Settings"));
    ASSERT_TRUE(look->SettingsShown());
    Press(Element("Save settings and world"));
    EXPECT_EQ(look->worldsaved->text, MouseLook::kWorldNotSavedText);

    for (const std::string& r : regions) ASSERT_TRUE(Files::DeleteFolder(r));
    // 200 frames are over three seconds. The messages checked below must come from the new presses
    // and not remain from the failed saves.
    Step(200);  // both messages gone
    Press(Element("Save"));
    EXPECT_EQ(hudMessage->text, "World Saved Succesfully!");
    ASSERT_TRUE(look->SettingsShown()) << "the panel stays open until Resume";
    Press(Element("Save settings and world"));
    EXPECT_EQ(look->worldsaved->text, "Settings and world saved");
    // Where the folders stood there must now be real files, so the success message is checked
    // against the disk as well.
    for (const std::string& r : regions) EXPECT_TRUE(Files::Exists(r) && !Files::IsFolder(r)) << r;
}

TEST_F(GameSceneTest, NumberKeysPickSlotsAndRSwitchesTheSpeedBoost) {
    ASSERT_TRUE(StepUntilGrounded());
    BlockContent content;
    ASSERT_FALSE(LoadBlockContent(AssetsFolder() + "/blocks.json", content));
    const std::vector<int> codes = HotbarCodes(content);
    // Keys count from 1 and the list from 0: '3' picks codes[2] and '9' picks codes[8].
    Key('3');
    EXPECT_EQ(ExampleInventory::HeldBlock, codes[2]);
    EXPECT_TRUE(rt.Find("Hotbar toggle")->GetComponent<HotBarEvent>()->ac) << "the hotbar opens to show it";
    EXPECT_TRUE(rt.FindWithTag("Joystick")->activeSelf());
    Key('9');
    EXPECT_EQ(ExampleInventory::HeldBlock, codes[8]);

    auto* movement = Player()->GetComponent<MobilePlayerMovement>();
    // Read before the first switch, so the second press must bring back exactly this speed and not
    // a product of two boosts.
    const float walk = movement->harekethiz;
    Key('r');
    EXPECT_FLOAT_EQ(movement->harekethiz, walk * DesktopControls::kBoost);
    Key('r');
    EXPECT_FLOAT_EQ(movement->harekethiz, walk);
}

TEST_F(GameSceneTest, AGamepadWalksLooksJumpsStepsTheHotbarAndOpensSettings) {
    ASSERT_TRUE(StepUntilGrounded());
    Press(Element("Got it"));
    // The left stick walks: forward, as W does.
    const glm::vec3 start = Player()->transform().position();
    // A fed axis keeps its value until it is fed again, so the stick stays pushed for all 60
    // frames and needs the explicit 0 below to let go.
    Input::FeedPadAxis(PadAxis::LeftY, 1);
    Step(60);
    EXPECT_FLOAT_EQ(Input::Axis("Vertical"), 1);
    Input::FeedPadAxis(PadAxis::LeftY, 0);
    Step();
    EXPECT_FLOAT_EQ(Input::Axis("Vertical"), 0);
    const glm::vec3 walked = Player()->transform().position() - start;
    // Only x and z count; a change of height from uneven ground must not pass for walking.
    EXPECT_GT(glm::length(glm::vec2(walked.x, walked.z)), 1.0f) << "a second of walking";

    // The right stick turns the view.
    const float yaw = Camera::main->transform().localEulerAngles().y;
    Input::FeedPadAxis(PadAxis::RightX, 1);
    Step(30);
    Input::FeedPadAxis(PadAxis::RightX, 0);
    Step();
    EXPECT_GT(std::abs(Camera::main->transform().localEulerAngles().y - yaw), 10.0f);

    // A jumps.
    auto* motor = Player()->GetComponent<FirstPersonMotor>();
    Input::FeedPadButton(PadButton::A, true);
    Step();
    Input::FeedPadButton(PadButton::A, false);
    // The release has been fed but no frame has run since, so the motor still shows the input of
    // the frame in which A was down.
    EXPECT_TRUE(motor->inputJump);

    // The shoulders step through the hotbar, round at its ends.
    BlockContent content;
    ASSERT_FALSE(LoadBlockContent(AssetsFolder() + "/blocks.json", content));
    const std::vector<int> codes = HotbarCodes(content);
    // Press and release get a frame each, so that the next call is seen as a new press.
    auto shoulder = [&](PadButton b) {
        Input::FeedPadButton(b, true);
        Step();
        Input::FeedPadButton(b, false);
        Step();
    };
    shoulder(PadButton::RightShoulder);
    EXPECT_EQ(ExampleInventory::HeldBlock, codes[0]);
    shoulder(PadButton::RightShoulder);
    EXPECT_EQ(ExampleInventory::HeldBlock, codes[1]);
    // From slot 1 the first press goes back to 0 and the second wraps round to the end: with 40
    // slots, to index 39.
    shoulder(PadButton::LeftShoulder);
    shoulder(PadButton::LeftShoulder);
    auto* pad = Player()->GetComponent<GamepadControls>();
    // The size is made signed before 1 is subtracted, to compare like with like against the signed
    // slot.
    EXPECT_EQ(pad->slot, static_cast<std::ptrdiff_t>(Player()->GetComponent<DesktopControls>()->Slots().size()) - 1)
        << "before the first slot comes the last";

    // Start opens the settings panel and closes it again.
    auto* look = Camera::main->Object().GetComponent<MouseLook>();
    // Both events come before the step, so a tap shorter than a frame must still open the panel.
    Input::FeedPadButton(PadButton::Start, true);
    Input::FeedPadButton(PadButton::Start, false);
    Step(2);
    EXPECT_TRUE(look->SettingsShown());
    Input::FeedPadButton(PadButton::Start, true);
    Input::FeedPadButton(PadButton::Start, false);
    Step(2);
    EXPECT_FALSE(look->SettingsShown());
}

TEST_F(GameSceneTest, TheGamepadsTriggersPlaceAndRemoveAtTheCross) {
    ASSERT_TRUE(StepUntilGrounded());
    // Neighbouring chunks need their meshes and colliders before the ray below can hit the ground
    // reliably.
    for (int i = 0; i < 900; ++i) {
        const glm::vec3 p = Player()->transform().position();
        int ready = 0, wanted = 0;
        HudLoadingProgress::Count(p.x, p.y, p.z, ready, wanted);
        if (ready == wanted) break;
        Step();
    }
    Step(5);
    for (const char* tag : {"Evcil", "Saldirgan"})
        for (SceneObject* c : rt.FindAllWithTag(tag)) Destroy(c);
    Step();
    ExampleInventory::HeldBlock = 13;
    Camera::main->Object().GetComponent<MouseLook>()->rotationY = -50;
    Step();
    std::optional<VoxelInfo> aim =
        Engine::VoxelRaycast(Camera::main->transform().position(), Camera::main->transform().forward(), 6, false);
    ASSERT_TRUE(aim && aim->adjacentIndex);
    const VoxelInfo target(*aim->adjacentIndex, aim->chunk);
    ASSERT_EQ(target.GetVoxel(), 0);
    // A trigger is an axis, not a button: it goes to 1 for one frame and back to 0, which makes
    // one pull a single action and lets the next one start from rest.
    auto pull = [&](PadAxis trigger) {
        Input::FeedPadAxis(trigger, 1);
        Step();
        Input::FeedPadAxis(trigger, 0);
        Step();
    };
    pull(PadAxis::RightTrigger);
    EXPECT_EQ(target.GetVoxel(), 13);
    pull(PadAxis::LeftTrigger);
    EXPECT_EQ(target.GetVoxel(), 0);
}

// Takeoffs of the player's motor in `frames` frames: frames in which its speed turns upwards.
int Jumps(const std::function<void()>& step, const FirstPersonMotor& motor, int frames) {
    int jumps = 0;
    // The speed before the first step is the baseline, so a jump that is already rising when
    // counting starts is not counted.
    float was = motor.verticalSpeed();
    for (int i = 0; i < frames; ++i) {
        step();
        // Counts the change and not the rising frames: speeds 0, 5, 3, -2, 0, 5 give two jumps,
        // one at each 5. The condition adds 1 or 0.
        jumps += motor.verticalSpeed() > 0 && was <= 0;
        was = motor.verticalSpeed();
    }
    return jumps;
}

TEST_F(GameSceneTest, HoldingSpaceOrTheJumpButtonKeepsJumpingAtEveryLanding) {
    ASSERT_TRUE(StepUntilGrounded());
    Press(Element("Got it"));
    const FirstPersonMotor& motor = *Player()->GetComponent<FirstPersonMotor>();
    auto step = [this] { Step(); };
    // Fed once and left down, so the jumps after the first must come from the held state and not
    // from new presses.
    Input::FeedKeyDown(DesktopControls::kSpace);
    EXPECT_GE(Jumps(step, motor, 180), 3) << "three seconds of held space";
    Input::FeedKeyUp(DesktopControls::kSpace);
    // A second in which the last jump can end. The zero afterwards then shows that letting go
    // stops the jumping.
    Step(60);
    EXPECT_EQ(Jumps(step, motor, 90), 0);

    UiElement* jump = Element("Jump");
    ASSERT_NE(jump, nullptr);
    // The finger stays down while Jumps steps the frames, so the button has to act on being held,
    // as the key does.
    Input::FeedPointerDown(0, jump->Rect().Center());
    EXPECT_GE(Jumps(step, motor, 180), 3) << "three seconds of a finger on Jump";
    Input::FeedPointerUp(0, jump->Rect().Center());
    Step(60);
    EXPECT_EQ(Jumps(step, motor, 90), 0);
}

TEST_F(GameSceneTest, TheSettingsPanelSwitchesAutoStepAndStoresTheChoice) {
    ASSERT_TRUE(StepUntilGrounded());
    Press(Element("Got it"));
    EXPECT_NEAR(Body()->stepOffset, MobilePlayerMovement::kAutoStepHeight, 1e-6f);
    Camera::main->Object().GetComponent<MouseLook>()->OpenSettings();
    Step();
    // The label carries the state, so the button has to be looked up by its new text after each
    // switch.
    ASSERT_NE(Element("Auto step: On"), nullptr);
    Press(Element("Auto step: On"));
    EXPECT_NE(Element("Auto step: Off"), nullptr);
    // The fallback is the opposite of the expected value, here and in the check for 1 below, so a
    // choice that was never stored fails the test.
    EXPECT_EQ(Prefs::GetInt(MobilePlayerMovement::kAutoStepKey, 1), 0);
    EXPECT_LT(Body()->stepOffset, 0.5f);
    Press(Element("Auto step: Off"));
    EXPECT_NE(Element("Auto step: On"), nullptr);
    EXPECT_EQ(Prefs::GetInt(MobilePlayerMovement::kAutoStepKey, 0), 1);
}

TEST_F(GameSceneTest, TheReportSectionDescribesThePlayer) {
    EXPECT_TRUE(PlayerReport().is_null()) << "no player before the first frame";
    ASSERT_TRUE(StepUntilGrounded());
    // A copy of the state at this moment. No frame runs between it and the position read below, so
    // the two heights must agree.
    const nlohmann::json j = PlayerReport();
    for (const char* key : {"position", "flyMode", "grounded", "health", "hunger", "experience", "level", "meat",
                            "heldBlock", "tool", "dead"})
        EXPECT_TRUE(j.contains(key)) << key;
    const glm::vec3 p = Player()->transform().position();
    EXPECT_FLOAT_EQ(j["position"][1].get<float>(), p.y);
    EXPECT_EQ(j["grounded"], true);
    EXPECT_EQ(j["flyMode"], false);
    EXPECT_EQ(j["health"], 100);
    EXPECT_EQ(j["level"], 1);
    EXPECT_EQ(j["meat"], 2);
    EXPECT_EQ(j["tool"], "sword");
    EXPECT_EQ(j["dead"], false);
}

}  // namespace
}  // namespace kv
