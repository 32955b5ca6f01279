// The debug keys: the motor switched on by space only after 3 s of real time, the flashlight and
// torch toggles, the instant save on V, the autosave once a minute, and the help box.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/VoxelWorldFixture.h"
#include "interaction/Debugger.h"
#include "platform/Camera.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "tests/support/TempFolder.h"
#include "platform/Time.h"
#include "platform/physics/FirstPersonMotor.h"
#include "platform/render/Light.h"
#include "platform/ui/Gui.h"

namespace kv {
namespace {

// This text is the beginning of the instant one below, so the two are told apart by comparing
// whole messages, as Saves does.
const std::string kSaved = "Kavelt: World saved successfully.";
const std::string kSavedInstant = "Kavelt: World saved successfully. (Instant)";

// Puts the debugger on a player with a motor and gives it two separate light objects. No world is
// started here; the saving tests add one in their own fixture.
class DebuggerTest : public voxeltest::VoxelWorldFixture {
protected:
    void SetUp() override {
        Screen::width = 1280, Screen::height = 720;
        rt.AddService(&input);
        player = rt.CreateObject("player");
        motor = player->AddComponent<FirstPersonMotor>();
        motor->enabled = false;  // the game switches it on once the ground is found
        flashlight = rt.CreateObject("flashlight");
        flashlight->AddComponent<Light>();
        torch = rt.CreateObject("torch");
        torch->AddComponent<Light>();
        debugger = player->AddComponent<Debugger>();
        debugger->Flashlight = flashlight;
        debugger->Torch = torch;
    }
    // The service is a member of the fixture and goes before the runtime in the base class, so it
    // must be unregistered first.
    void TearDown() override { rt.RemoveService(&input); }

    // One frame of `seconds` with these keys going down in it.
    void Frame(double seconds, std::initializer_list<int> keys = {}) {
        // Keys are fed before the step so that this frame sees them. No release is ever fed: each
        // feed counts as a new press, and a later frame without one sees no press.
        for (int k : keys) Input::FeedKeyDown(k);
        rt.step(seconds);
    }
    bool FlashlightOn() const { return flashlight->GetComponent<Light>()->enabled; }
    bool TorchOn() const { return torch->GetComponent<Light>()->enabled; }

    InputService input;
    SceneObject* player = nullptr;
    FirstPersonMotor* motor = nullptr;
    SceneObject* flashlight = nullptr;
    SceneObject* torch = nullptr;
    Debugger* debugger = nullptr;
};

TEST_F(DebuggerTest, SpaceWithinTheFirstThreeSecondsOfRealTimeDoesNothing) {
    Frame(1.0, {' '});
    Frame(1.5, {' '});
    EXPECT_FALSE(motor->enabled);
    // The total is 1.0 + 1.5 + 0.5. These values are exact in binary, so the clock reads exactly
    // 3.0 and the test pins a strict "greater than" comparison.
    Frame(0.5, {' '});  // exactly 3 s: not yet past
    EXPECT_DOUBLE_EQ(Time::realTime, 3.0);
    EXPECT_FALSE(motor->enabled);
    Frame(0.25);  // past 3 s, but no key
    EXPECT_FALSE(motor->enabled);
    // Real time is now 3.5 s and space is pressed again; the presses made too early were dropped,
    // not remembered.
    Frame(0.25, {' '});
    EXPECT_TRUE(motor->enabled);
}

TEST_F(DebuggerTest, RealTimeCountsNotGameTime) {
    Time::timeScale = 0.1;  // slowed game: 4 s of real time are 0.4 s of game time
    for (int i = 0; i < 8; ++i) Frame(0.5);
    // This ninth frame brings real time to 4.5 s but game time only to 0.45 s, so a check on game
    // time would leave the motor off.
    Frame(0.5, {' '});
    EXPECT_TRUE(motor->enabled);
}

TEST_F(DebuggerTest, SpaceWithoutAMotorLogsAndOtherKeysDoNotTouchTheMotor) {
    // At 3.5 s the time limit is already past, so the motor stays off only because none of these
    // keys is space.
    Frame(3.5, {'f', 't', 'v'});
    EXPECT_FALSE(motor->enabled);
    player->GetComponent<FirstPersonMotor>()->enabled = false;
    SceneObject* other = rt.CreateObject("other");
    Debugger* alone = other->AddComponent<Debugger>();
    alone->Flashlight = flashlight;
    LogCapture log;
    Frame(0.1, {' '});
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Kavelt: Debugger: \"other\" has no character motor to enable."));
    // Both debuggers saw the same press: handling a key in one component does not use it up for
    // the other.
    EXPECT_TRUE(motor->enabled);  // the player's own debugger still did its part
}

TEST_F(DebuggerTest, EachLightKeyTogglesItsOwnLightAndTwiceRestoresIt) {
    // Starting from both states shows that the key inverts the light and does not just set it one
    // way. The torch starts lit in each round so that its checks stay the same.
    for (bool startOn : {true, false}) {
        flashlight->GetComponent<Light>()->enabled = startOn;
        torch->GetComponent<Light>()->enabled = true;
        Frame(0.1, {'f'});
        EXPECT_EQ(FlashlightOn(), !startOn);
        EXPECT_TRUE(TorchOn());
        Frame(0.1);  // a held key does not repeat
        EXPECT_EQ(FlashlightOn(), !startOn);
        Frame(0.1, {'f'});
        EXPECT_EQ(FlashlightOn(), startOn);
        Frame(0.1, {'t'});
        EXPECT_FALSE(TorchOn());
        EXPECT_EQ(FlashlightOn(), startOn);
        // Both keys go down in one frame and both must act, so handling one may not skip the
        // other.
        Frame(0.1, {'t', 'f'});
        EXPECT_TRUE(TorchOn());
        EXPECT_EQ(FlashlightOn(), !startOn);
        Frame(0.1, {'f'});
    }
}

TEST_F(DebuggerTest, AMissingLightIsReportedAndTheOtherStillToggles) {
    // Two kinds of missing light are covered: a null reference here, and further down an object
    // that exists but has no Light component. Both lead to a warning that names the field.
    debugger->Flashlight = nullptr;
    torch->GetComponent<Light>()->enabled = false;
    LogCapture log;
    Frame(0.1, {'f', 't'});
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Kavelt: Debugger: Flashlight has no light to toggle."));
    EXPECT_TRUE(TorchOn());
    debugger->Torch = rt.CreateObject("unlit");
    Frame(0.1, {'t'});
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Kavelt: Debugger: Torch has no light to toggle."));
}

// Relies on two defaults: ShowGUI is off and a new Light is on, so a single press leaves the
// flashlight dark.
TEST_F(DebuggerTest, WithShowGuiOffNothingIsDrawnAndTheKeysStillWork) {
    Frame(0.1, {'f'});
    EXPECT_TRUE(Gui::Items().empty());
    EXPECT_FALSE(FlashlightOn());
}

TEST_F(DebuggerTest, TheHelpBoxListsTheSevenControlsAtTheLowerLeft) {
    debugger->ShowGUI = true;
    // Changed after SetUp chose 720, so the box must follow the current height: 900 - 200 = 700,
    // where the old height would give 520.
    Screen::height = 900;
    Frame(0.1);
    const auto& items = Gui::Items();
    // One box followed by seven labels, which is why label i is read from items[i + 1] below.
    ASSERT_EQ(items.size(), 8u);
    const GuiItem& box = items[0];
    EXPECT_EQ(box.kind, GuiItem::Kind::Box);
    EXPECT_EQ(box.rect.x, 20);
    EXPECT_EQ(box.rect.y, 700);  // screen height − 200
    // With the top at 700, this allows the box a height of 200 at most before it leaves the
    // screen.
    EXPECT_LE(box.rect.y + box.rect.height, 900);
    const std::vector<std::string> expected = {"1-9 - select block",    "RMB - place block",
                                               "LMB - remove block",    "F - toggle flashlight",
                                               "T - toggle torch",      "R - toggle speed boost",
                                               "V - save world"};
    // Starts just above the box so that the first label may sit exactly on its top edge and still
    // pass the strict comparison.
    float lastY = box.rect.y - 1;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const GuiItem& label = items[i + 1];
        EXPECT_EQ(label.kind, GuiItem::Kind::Label);
        EXPECT_EQ(label.text, expected[i]);
        EXPECT_GT(label.rect.y, lastY);  // top to bottom
        lastY = label.rect.y;
        EXPECT_GE(label.rect.x, box.rect.x);
        EXPECT_LE(label.rect.x + label.rect.width, box.rect.x + box.rect.width);
        EXPECT_LE(label.rect.y + label.rect.height, box.rect.y + box.rect.height);
    }
    debugger->ShowGUI = false;
    Frame(0.1);
    // The items belong to a single frame: once the box is switched off, the next frame leaves the
    // list empty.
    EXPECT_TRUE(Gui::Items().empty());
}

// ---- saving ---------------------------------------------------------------------------------

class DebuggerSaveTest : public DebuggerTest {
protected:
    // The data folder, world name and seed are set before StartWorld, and the chunk template gets
    // its file component before any chunk is made from it. The base SetUp also runs first, so the
    // debugger exists when the world starts.
    void SetUp() override {
        Files::SetDataFolder(folder.Path() + "/data");
        Engine::SetWorldName("debug");
        Engine::WorldSeed = 1;
        chunkTemplate->AddComponent<ChunkDataFiles>();
        generator->bottomBlock = 0;
        DebuggerTest::SetUp();
        StartWorld([](Engine& e) {
            e.lChunkSideLength = 8;
            e.lSaveVoxelData = true;
            e.lMaxChunkSaves = 5;
        });
        // This is the chunk whose region file RegionWritten looks for, with one voxel set to block
        // 1.
        MakeChunk({0, 0, 0})->SetVoxelSimple(3, 1);
    }
    // The file name is appended directly, so WorldPath has to end with a separator.
    bool RegionWritten() const { return std::filesystem::exists(Engine::WorldPath + "0,0,0,.region"); }
    // Counts only Info entries whose whole text matches; each true comparison adds 1.
    std::size_t Saves(const std::string& text) const {
        std::size_t n = 0;
        for (const LogEntry& e : log.Entries()) n += e.level == LogLevel::Info && e.text == text;
        return n;
    }
    // Frames of 1/30 s until `seconds` of game time have passed since the world started.
    void RunUntil(double seconds) {
        while (Time::gameTime < seconds - 1e-9) Frame(1.0 / 30.0);
    }

    test::TempFolder folder;
    // Built together with the fixture, so it is already capturing when SetUp runs.
    LogCapture log;
};

TEST_F(DebuggerSaveTest, TheWorldIsSavedOnceAMinute) {
    RunUntil(59.5);
    EXPECT_EQ(Saves(kSaved), 0u);
    EXPECT_FALSE(RegionWritten());
    RunUntil(61);
    EXPECT_EQ(Saves(kSaved), 1u);
    EXPECT_TRUE(RegionWritten());
    // saveTimer counts down from 60 and is refilled when a save falls due. About one second after
    // the save it should read near 59, so a value above 58.5 proves the refill.
    EXPECT_GT(debugger->saveTimer, 58.5f);
    RunUntil(119.5);
    EXPECT_EQ(Saves(kSaved), 1u);
    // The second save falls due around 120 s; stopping at 121.5 leaves room for the timer to run
    // out a few frames late.
    RunUntil(121.5);
    EXPECT_EQ(Saves(kSaved), 2u);
    EXPECT_EQ(Saves(kSavedInstant), 0u);
}

TEST_F(DebuggerSaveTest, TheAutosaveRunsWhileTheHelpBoxIsShownToo) {
    debugger->ShowGUI = true;
    RunUntil(61);
    EXPECT_EQ(Saves(kSaved), 1u);
}

TEST_F(DebuggerSaveTest, VSavesEveryChunkInTheSameFrame) {
    // A frame without the key comes first to show that no file appears by itself.
    Frame(0.1);
    EXPECT_FALSE(RegionWritten());
    Frame(0.1, {'v'});
    EXPECT_TRUE(RegionWritten());
    EXPECT_EQ(Saves(kSavedInstant), 1u);
    EXPECT_EQ(Saves(kSaved), 0u);
    // Two frames of 0.1 s take the timer from 60 to about 59.8. An instant save that also touched
    // the countdown could go unnoticed here if it only refilled it.
    EXPECT_GT(debugger->saveTimer, 59);  // the autosave keeps its own count
}

}  // namespace
}  // namespace kv
