// The frame-rate overlay, the loading cursor, the next-scene switch and the scene keeper.
#include <gtest/gtest.h>

#include <cmath>

#include "menus/FrameRateDisplay.h"
#include "menus/LoadingCursor.h"
#include "menus/NextScene.h"
#include "menus/SesCal.h"
#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/Time.h"
#include "platform/ui/Gui.h"

namespace kv {
namespace {

// Checks four small scene components by stepping a bare Runtime with fixed frame times and reading
// back their fields, the GUI items or the active scene. Each test registers the scenes or creates
// the objects it needs, so nothing here touches preferences or world folders. Time and Screen are
// statics shared by the whole process, which is why time is reset on both sides of a test.
struct SceneUtilities : testing::Test {
    void SetUp() override {
        Time::Reset();
        // An odd height tells whole-number halving, 360, from 360.5.
        Screen::width = 1280, Screen::height = 721;
    }
    void TearDown() override { Time::Reset(); }
    Runtime rt;
};

TEST_F(SceneUtilities, FrameRateConvergesAtASteadyRate) {
    FrameRateDisplay* fps = rt.CreateObject("FPS")->AddComponent<FrameRateDisplay>();
    // The remaining gap shrinks to nine tenths each frame, so after 200 frames it is far below the
    // tolerance.
    for (int i = 0; i < 200; ++i) rt.step(0.02);
    EXPECT_NEAR(fps->deltaTime, 0.02f, 1e-5f);
    ASSERT_EQ(Gui::Items().size(), 1u);
    const GuiItem& label = Gui::Items()[0];
    EXPECT_EQ(label.text, "50 fps");
    EXPECT_EQ(label.style.alignment, TextAnchor::UpperCenter);
    EXPECT_EQ(label.style.fontSize, 15);
    EXPECT_EQ(label.style.textColor, glm::vec4(1, 1, 1, 1));
    EXPECT_EQ(label.rect.x, 0);
    EXPECT_EQ(label.rect.y, 0);
    EXPECT_EQ(label.rect.width, 1280);
    EXPECT_EQ(label.rect.height, 360);  // half the screen height, whole-number division
}

TEST_F(SceneUtilities, FrameRateMovesTenPercentPerFrameAfterAChange) {
    FrameRateDisplay* fps = rt.CreateObject("FPS")->AddComponent<FrameRateDisplay>();
    rt.step(0.02);  // the frame that starts it
    // Set by hand after the starting frame, so the sums below begin from a known value.
    fps->deltaTime = 0.02f;
    float expected = 0.02f;
    for (int i = 0; i < 5; ++i) {
        rt.step(0.1);
        // A tenth of the gap is closed each frame: 0.02 becomes 0.028, then 0.0352.
        expected += (0.1f - expected) * 0.1f;
        EXPECT_NEAR(fps->deltaTime, expected, 1e-6f) << "frame " << i;
    }
    // After one frame at 0.1 s: 0.028 s, shown as 36 fps (35.7 rounded).
    fps->deltaTime = 0.02f;
    rt.step(0.1);
    EXPECT_EQ(fps->Text(), "36 fps");
}

TEST_F(SceneUtilities, FrameRateBeforeAnyTimeShowsZero) {
    FrameRateDisplay fps;
    // With no frame time measured yet, the rate must not come from a division by zero.
    EXPECT_EQ(fps.Text(), "0 fps");
}

TEST_F(SceneUtilities, LabelsBelongToTheirFrame) {
    rt.CreateObject("FPS")->AddComponent<FrameRateDisplay>();
    rt.CreateObject("FPS 2")->AddComponent<FrameRateDisplay>();
    for (int i = 0; i < 3; ++i) rt.step(0.02);
    // Three frames with two displays would leave six items if labels piled up from frame to frame.
    EXPECT_EQ(Gui::Items().size(), 2u);
}

TEST_F(SceneUtilities, LoadingCursorTurnsClockwiseAt300DegreesPerSecond) {
    SceneObject* o = rt.CreateObject("Loading");
    LoadingCursor* cursor = o->AddComponent<LoadingCursor>();
    cursor->h = 0.5f;  // the editor may start it anywhere
    rt.step(0.1);
    // h falls by the frame time, 0.5 - 0.1 = 0.4, and the angle is h times 300, here 120 degrees.
    EXPECT_NEAR(cursor->h, 0.4f, 1e-6f);
    glm::quat expected = Transform::FromEuler({0, 0, 0.4f * 300});
    // A quaternion and its negative describe the same rotation, so the sign of the dot product is
    // dropped.
    EXPECT_NEAR(std::abs(glm::dot(o->transform().localRotation(), expected)), 1.0f, 1e-5f);
    for (int i = 0; i < 4; ++i) rt.step(0.1);
    // h = 0: no turn; one more 0.1 s turns to −30°, i.e. 330°.
    rt.step(0.1);
    EXPECT_NEAR(o->transform().localEulerAngles().z, 330.0f, 1e-3f);
}

TEST_F(SceneUtilities, NextSceneLoadsTheNextBuildIndexAfterTwoSeconds) {
    int built[3] = {};
    // The index is captured by value because the builders run after this loop has ended. The last
    // scene gets no switch, which ends the chain.
    for (int i = 0; i < 3; ++i)
        rt.RegisterScene("S" + std::to_string(i), [&, i](Runtime& r) {
            ++built[i];
            if (i < 2) r.CreateObject("Switch")->AddComponent<NextScene>();
        });
    rt.LoadSceneNow(0);
    for (int i = 0; i < 99; ++i) rt.step(0.02);  // 1.98 s
    EXPECT_EQ(rt.ActiveSceneIndex(), 0);
    // These two frames reach 2.02 s, past the two-second wait.
    rt.step(0.02);
    rt.step(0.02);
    EXPECT_EQ(rt.ActiveSceneIndex(), 1);
    EXPECT_EQ(built[1], 1);
}

TEST_F(SceneUtilities, NextSceneInTheLastSceneLogsAndStays) {
    rt.RegisterScene("Intro", [](Runtime&) {});
    rt.RegisterScene("Last", [](Runtime& r) { r.CreateObject("Switch")->AddComponent<NextScene>(); });
    rt.LoadSceneNow(1);
    LogCapture log;
    // Three seconds, well past the wait, so the failed load has had its chance to happen.
    for (int i = 0; i < 150; ++i) rt.step(0.02);
    EXPECT_EQ(rt.ActiveSceneIndex(), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "LoadScene: there is no scene with build index 2 (the build list has 2)"));
    EXPECT_NE(rt.Find("Switch"), nullptr);
}

TEST_F(SceneUtilities, SesCalSurvivesSceneLoadsWithoutADuplicateGuard) {
    rt.RegisterScene("Menu", [](Runtime& r) { r.CreateObject("Ses")->AddComponent<SesCal>(); });
    rt.RegisterScene("Game", [](Runtime& r) { r.CreateObject("Ground"); });
    rt.LoadSceneNow(0);
    rt.step(0.02);
    // The change is requested here and carried out while stepping, unlike LoadSceneNow.
    rt.LoadScene(1);
    rt.step(0.02);
    rt.step(0.02);
    EXPECT_NE(rt.Find("Ses"), nullptr);
    EXPECT_NE(rt.Find("Ground"), nullptr);
    rt.LoadScene(0);
    rt.step(0.02);
    rt.step(0.02);
    int sesCount = 0;
    // Find returns a single object, so the two of the same name are counted by walking the tagged
    // list.
    for (SceneObject* o : rt.FindAllWithTag("Untagged")) sesCount += o->name == "Ses";
    EXPECT_EQ(sesCount, 2);  // the kept one and the new one
    EXPECT_EQ(rt.Find("Ground"), nullptr);
}

}  // namespace
}  // namespace kv
