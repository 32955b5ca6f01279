// Playing an input script into Input: components see the events at their frames, as device input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ScriptPlayer.h"
#include "platform/Camera.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"

namespace kv {
namespace {

// What a component sees each frame.
class Watcher : public Behaviour<Watcher> {
public:
    // One entry is added per frame, so index i holds frame i + 1. The frame vectors below hold
    // frame numbers themselves, and only for frames where the event was seen.
    std::vector<float> vertical, mouseX;
    std::vector<std::int64_t> spaceFrames, leftDownFrames;
    // Both components start at -1, a position that none of the scripts here presses, so a missing
    // press cannot pass for a real one.
    glm::vec2 lastDownAt{-1};
    void OnFrame() override {
        vertical.push_back(Input::Axis("Vertical"));
        mouseX.push_back(Input::Axis("Mouse X"));
        if (Input::KeyPressed(' ')) spaceFrames.push_back(Time::frameCount);
        if (Input::PointerDown(0)) {
            leftDownFrames.push_back(Time::frameCount);
            lastDownAt = Input::PointerPosition();
        }
    }
};

// Owns the runtime, the services and the script player, and hands the runtime plain pointers to
// them. A test builds its UI first, then calls Play once, then reads the watcher and the player.
struct ScriptPlayerTest : testing::Test {
    Runtime rt;
    InputService input;
    UiSystem ui;
    std::unique_ptr<ScriptPlayer> player;
    Watcher* watcher = nullptr;
    SceneObject* canvas = nullptr;

    void SetUp() override {
        // Input is static state shared by the tests. A key still held at the end of one script, as
        // in the failing-press test, would otherwise be down at the start of the next.
        Input::Reset();
        // The height is needed to turn script pixels, counted from the top, into pointer positions
        // counted from the bottom.
        Screen::width = 1280, Screen::height = 720;
        canvas = rt.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        watcher = rt.CreateObject("Watcher")->AddComponent<Watcher>();
    }
    void TearDown() override { Input::Reset(); }
    // Parses the text, registers the services in the order player, input, UI, and steps at 60
    // frames a second. The ASSERT leaves only this method, so after a parse error the calling test
    // still runs on. The loop ends early once the script quits or fails, which leaves
    // Time::frameCount at that last frame.
    void Play(const std::string& text, int frames) {
        InputScript script = ParseInputScript(text, "test.txt");
        ASSERT_TRUE(script.ok()) << script.error;
        player = std::make_unique<ScriptPlayer>(script, "test.txt");
        rt.AddService(player.get());  // before the input sampling, as the game adds it
        rt.AddService(&input);
        rt.AddService(&ui);
        for (int i = 0; i < frames && !rt.HasQuit(); ++i) rt.step(1.0 / 60);
    }
    // Makes a 100 by 40 pixel button around the centre, measured from the bottom left: (1100, 100)
    // covers (1050, 80) to (1150, 120). The click handler keeps a reference to the caller's
    // counter, which must therefore outlive the frames played.
    Button* ButtonAt(const std::string& name, glm::vec2 centre, int& clicks) {
        SceneObject* o = rt.CreateObject(name);
        o->transform().SetParent(&canvas->transform());
        Button* b = o->AddComponent<Button>();
        b->SetRect({0, 0}, {0, 0}, centre - glm::vec2(50, 20), centre + glm::vec2(50, 20));
        b->onClick = [&clicks] { ++clicks; };
        return b;
    }
};

TEST_F(ScriptPlayerTest, AHeldKeyWalksUntilItGoesUp) {
    Play("at 3 key down W\nat 200 key up W\n", 210);
    ASSERT_EQ(watcher->vertical.size(), 210u);
    // Frames count from 1; the component's first frame is the runtime's first.
    EXPECT_EQ(watcher->vertical[1], 0);    // frame 2
    // The key counts as held in the very frame the script names, because the player runs before
    // the input is sampled. The same holds for release: frame 200 already reads 0, so the axis is
    // 1 for frames 3 to 199.
    EXPECT_EQ(watcher->vertical[2], 1);    // frame 3
    EXPECT_EQ(watcher->vertical[198], 1);  // frame 199
    EXPECT_EQ(watcher->vertical[199], 0);  // frame 200
}

TEST_F(ScriptPlayerTest, AKeyPressIsSeenInItsFrameOnly) {
    Play("at 5 key down Space\nat 6 key up Space\n", 10);
    // The key is still held until frame 6, but KeyPressed reports only the frame in which it went
    // down.
    EXPECT_EQ(watcher->spaceFrames, (std::vector<std::int64_t>{5}));
}

TEST_F(ScriptPlayerTest, PressAndReleaseByLabelClickTheButton) {
    int clicks = 0;
    ButtonAt("JumpButton", {1100, 100}, clicks)->label = "Jump";
    // The press finds the button by its label and the release finds the same one by its object
    // name. The pointer goes to the button's centre, which is what lastDownAt shows.
    Play("at 2 press Jump\nat 4 release JumpButton\n", 6);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(watcher->leftDownFrames, (std::vector<std::int64_t>{2}));
    EXPECT_EQ(watcher->lastDownAt, glm::vec2(1100, 100));
    EXPECT_FALSE(player->Failed());
}

TEST_F(ScriptPlayerTest, APressThatFindsNothingStopsTheRunNamingTheLine) {
    int clicks = 0;
    Button* hidden = ButtonAt("Settings", {100, 100}, clicks);
    hidden->Object().SetActive(false);  // not visible: not pressable
    LogCapture log;
    Play("at 1 key down W\nat 3 press Settings\nat 5 key up W\n", 20);
    EXPECT_TRUE(player->Failed());
    EXPECT_EQ(player->Failure(),
              "test.txt:2: no visible UI element has the label, name or tag \"Settings\" at frame 3");
    EXPECT_TRUE(rt.HasQuit());
    // The run ends in the frame of the failed press and not at the 20 frames asked for.
    EXPECT_EQ(Time::frameCount, 3);
    // The failing event itself is counted: the key at frame 1 and the press at frame 3 make 2.
    EXPECT_EQ(player->Played(), 2u) << "nothing after the failing line is played";
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(log.Contains(LogLevel::Error, player->Failure()));
}

TEST_F(ScriptPlayerTest, MousePixelsCountFromTheTopLeftAndDefaultToTheCentre) {
    Play("at 2 mouse down left\nat 3 mouse up left\nat 4 mouse down left 100 20\nat 5 tap 10 700\n", 6);
    // The tap at frame 5 counts as a new press although the script never released the button that
    // went down at frame 4.
    EXPECT_EQ(watcher->leftDownFrames, (std::vector<std::int64_t>{2, 4, 5}));
    // Script y counts down from the top and pointer y up from the bottom: 720 - 700 = 20.
    EXPECT_EQ(watcher->lastDownAt, glm::vec2(10, 20));  // y 700 from the top of 720
}

TEST_F(ScriptPlayerTest, TapClicksAButton) {
    int clicks = 0;
    // The button spans y 600 to 640 from the bottom. The tap at 100 from the top lands at 720 -
    // 100 = 620, its middle.
    ButtonAt("Place", {200, 620}, clicks);  // 100 from the top
    Play("at 2 tap 200 100\n", 3);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ScriptPlayerTest, ALookLastsOneFrame) {
    Play("at 3 look 4 -1\n", 5);
    // Index 2 is frame 3. The axis falls back to 0 by itself, with no event to end the look.
    EXPECT_EQ(watcher->mouseX, (std::vector<float>{0, 0, 4, 0, 0}));
}

TEST_F(ScriptPlayerTest, WithoutAWindowAScreenshotIsOneLogLineAndTheRunGoesOn) {
    LogCapture log;
    Play("at 2 screenshot a.png\nat 4 quit\n", 10);
    EXPECT_EQ(Time::frameCount, 4);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "test.txt:1: no picture is taken without a window (screenshot a.png)"));
}

TEST_F(ScriptPlayerTest, InAWindowAScreenshotIsTakenAtItsFrame) {
    std::vector<std::pair<std::int64_t, std::string>> shots;
    InputScript script = ParseInputScript("at 3 screenshot b.png\n", "test.txt");
    player = std::make_unique<ScriptPlayer>(script, "test.txt");
    // Play is not used here because it creates its own player, and the window flag and the
    // callback must be set before the first step. The callback stands in for the real picture and
    // records the frame and path.
    player->windowed = true;
    player->screenshot = [&](const std::string& path) { shots.emplace_back(Time::frameCount, path); };
    rt.AddService(player.get());
    for (int i = 0; i < 5; ++i) rt.step(1.0 / 60);
    EXPECT_EQ(shots, (std::vector<std::pair<std::int64_t, std::string>>{{3, "b.png"}}));
}

}  // namespace
}  // namespace kv
