/*
 * Feeds look axes, slider values, stored preferences and button operations to MouseLook and reads
 * back the camera's pose, the settings panel and the store. No spawner runs here, so the fixture
 * hands the look component its player itself. Preferences must be stored before the first step,
 * when the start reads them; pose and panel changes show after the next step. Axis values are
 * multiplied by the slider's sensitivity.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "PlayerFixtures.h"
#include "platform/Adverts.h"
#include "platform/Input.h"

namespace kv {
namespace {

using playertest::LookCamera;
using playertest::PlainScene;

class MouseLookTest : public PlainScene {
protected:
    MouseLookTest() {
        canvas = rt.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        cam = LookCamera::Make(rt, canvas);
        player = rt.CreateObject("Player");
        player->transform().SetPosition({3, 4, 5});
        cam.look->pl = player;
    }
    // One frame with these look axes, then the axes rest.
    void Look(float x, float y) {
        Input::FeedAxis("Mouse X", x);
        Input::FeedAxis("Mouse Y", y);
        Step();
        Input::FeedAxis("Mouse X", 0);
        Input::FeedAxis("Mouse Y", 0);
    }
    // Euler angles come back as 0 to 360, so a pitch of -6 reads as 354; this maps it back to -6.
    static float Signed(float degrees) { return degrees > 180 ? degrees - 360 : degrees; }
    glm::vec3 Euler() const { return cam.object->transform().localEulerAngles(); }

    SceneObject* canvas = nullptr;
    LookCamera cam;
    SceneObject* player = nullptr;
};

TEST_F(MouseLookTest, TheCameraFollowsThePlayerAtHeadHeight) {
    Step();
    // The camera sits 0.85 above the player's origin: 4 + 0.85 = 4.85, with x and z copied.
    EXPECT_EQ(cam.object->transform().position(), glm::vec3(3, 4.85f, 5));
    player->transform().SetPosition({-10, 2, 7});
    Step();
    EXPECT_EQ(cam.object->transform().position(), glm::vec3(-10, 2.85f, 7));
}

TEST_F(MouseLookTest, YawAndPitchFollowTheAxesAndThePitchIsClamped) {
    cam.slider->SetValue(2);
    // This frame copies the slider's 2 into the sensitivity, so the axis values below count
    // double.
    Step();
    Look(10, 0);
    EXPECT_NEAR(Euler().y, 20, 1e-3f);
    Look(-5, 3);
    EXPECT_NEAR(Euler().y, 10, 1e-3f);
    EXPECT_NEAR(Signed(Euler().x), -6, 1e-3f);  // looking up is a negative pitch
    EXPECT_FLOAT_EQ(cam.look->rotationY, 6);
    // 6 + 100 × 2 = 206 is cut to 60, and the next look, 60 - 200 × 2 = -340, to -60.
    Look(0, 100);
    EXPECT_FLOAT_EQ(cam.look->rotationY, 60);
    EXPECT_NEAR(Signed(Euler().x), -60, 1e-3f);
    Look(0, -200);
    EXPECT_FLOAT_EQ(cam.look->rotationY, -60);
    EXPECT_NEAR(Signed(Euler().x), 60, 1e-3f);
    EXPECT_NEAR(Signed(Euler().z), 0, 1e-3f);
}

TEST_F(MouseLookTest, PitchOnlyModeTakesTheHorizontalAxis) {
    cam.look->axes = RotationAxes::MouseY;
    cam.slider->SetValue(1);
    Step();
    Look(0, 30);  // vertical swipes do nothing here
    EXPECT_FLOAT_EQ(cam.look->rotationY, 0);
    EXPECT_NEAR(Signed(Euler().x), 0, 1e-3f);
    Look(20, 0);
    EXPECT_FLOAT_EQ(cam.look->rotationY, 20);
    EXPECT_NEAR(Signed(Euler().x), -20, 1e-3f);
    EXPECT_NEAR(Signed(Euler().y), 0, 1e-3f);
    // 20 + 90 = 110 is cut to the same limit of 60, although the input is the horizontal axis.
    Look(90, 0);
    EXPECT_FLOAT_EQ(cam.look->rotationY, 60);
}

TEST_F(MouseLookTest, YawOnlyModeTurnsAboutTheCamerasOwnUpAxis) {
    cam.look->axes = RotationAxes::MouseX;
    cam.slider->SetValue(3);
    Step();
    Look(10, 50);
    EXPECT_NEAR(Euler().y, 30, 1e-3f);
    EXPECT_NEAR(Signed(Euler().x), 0, 1e-3f);
    EXPECT_FLOAT_EQ(cam.look->rotationY, 0);
}

struct SliderCase {
    float value;
    const char* shown;
};

class SliderTextTest : public MouseLookTest, public ::testing::WithParamInterface<SliderCase> {};

TEST_P(SliderTextTest, TheValueTextIsTruncatedTowardZero) {
    cam.slider->SetValue(GetParam().value);
    Step();
    EXPECT_EQ(cam.sliderText->text, GetParam().shown);
    EXPECT_FLOAT_EQ(cam.look->sensitivityX, GetParam().value);
    EXPECT_FLOAT_EQ(cam.look->sensitivityY, GetParam().value);
}

// -0.5 must show as 0 without a minus sign, and -2.7 as -2 where rounding down would give -3. The
// sensitivity itself keeps its fraction.
INSTANTIATE_TEST_SUITE_P(Values, SliderTextTest,
                         ::testing::Values(SliderCase{7.9f, "7"}, SliderCase{-0.5f, "0"}, SliderCase{15, "15"},
                                           SliderCase{-2.7f, "-2"}, SliderCase{0.99f, "0"}));

TEST_F(MouseLookTest, AStoredSensitivityMovesTheSliderAndZeroLeavesIt) {
    Prefs::SetFloat("X", 9.5f);
    Step();
    EXPECT_FLOAT_EQ(cam.slider->value, 9.5f);
}

TEST_F(MouseLookTest, AStoredZeroSensitivityLeavesTheSceneValue) {
    // A missing key also reads as 0, so zero counts as nothing stored and the slider keeps the 15
    // set by LookCamera::Make.
    Prefs::SetFloat("X", 0);
    Step();
    EXPECT_FLOAT_EQ(cam.slider->value, 15);
    EXPECT_EQ(cam.sliderText->text, "15");
}

TEST_F(MouseLookTest, TheSettingsPanelStartsHiddenAndTheSettingsButtonAlwaysAsksForAnAdvert) {
    CanvasGroup* g = cam.panel->GetComponent<CanvasGroup>();
    Step();
    EXPECT_FALSE(cam.look->SettingsShown());
    EXPECT_EQ(g->alpha, 0);
    EXPECT_FALSE(g->interactable);
    EXPECT_FALSE(g->blocksRaycasts);
    const int adverts = Adverts::RequestCount();
    cam.look->InvokeOperation("OpenSettings");
    Step();
    EXPECT_TRUE(cam.look->SettingsShown());
    EXPECT_EQ(g->alpha, 1);
    EXPECT_EQ(Adverts::RequestCount(), adverts + 1);
    cam.look->InvokeOperation("OpenSettings");
    Step();
    EXPECT_FALSE(cam.look->SettingsShown());
    EXPECT_EQ(Adverts::RequestCount(), adverts + 2);  // closing asks too
    EXPECT_TRUE(cam.panel->activeSelf());             // only its group hides it
}

TEST_F(MouseLookTest, FlyModeTogglesThePanelWithIt) {
    Step();
    cam.look->OpenSettings();
    Step();
    ASSERT_TRUE(cam.look->SettingsShown());
    cam.look->InvokeOperation("FlyMode");  // from the open panel: fly on, panel closes
    EXPECT_TRUE(cam.look->flymode);
    // opsett is the wanted state and changes at once; the panel itself follows on the next frame.
    EXPECT_FALSE(cam.look->opsett);
    Step();
    EXPECT_FALSE(cam.look->SettingsShown());
    // Ten frames, about 0.17 s, outlast the 0.1 s delay of ClearText, so no clear left from the
    // first call can empty the text set further down.
    Step(10);
    cam.look->FlyMode();  // with the panel closed: fly off, the panel opens on the next frame
    EXPECT_FALSE(cam.look->flymode);
    EXPECT_TRUE(cam.look->opsett);
    Step();
    EXPECT_TRUE(cam.look->SettingsShown());
    cam.worldSaved->text = "something";
    Step(6);  // ClearText 0.1 s later empties the status text
    EXPECT_EQ(cam.worldSaved->text, "");
    EXPECT_TRUE(cam.look->SettingsShown());  // and the next frame shows the panel again
}

TEST_F(MouseLookTest, ExitQuitsAndTheQuitStoresTheCameraPosition) {
    Step();
    player->transform().SetPosition({1, 2, 3});
    // Brings the camera to the player before quitting; the stored y is therefore 2.85, the
    // camera's height, not the player's 2.
    Step();
    cam.look->InvokeOperation("Exit");
    EXPECT_TRUE(rt.QuitRequested());
    // Exit only asks to quit; the next frame carries it out, and the store is checked after that.
    Step();
    EXPECT_TRUE(rt.HasQuit());
    EXPECT_EQ(playertest::StoredPosition(), glm::vec3(1, 2.85f, 3));
    EXPECT_EQ(Prefs::GetString("WorldName"), "test");
    EXPECT_FLOAT_EQ(Prefs::GetFloat("X"), 0);  // quitting does not store the sensitivity
}

TEST_F(MouseLookTest, EveryButtonOperationCanBeCalledByName) {
    // Operations are looked up by string, so the compiler cannot catch a missing or misspelt name;
    // this list does.
    for (const char* op : {"SaveValues", "Exit", "FlyMode", "OpenSettings", "ClearText", "Cikma"})
        EXPECT_TRUE(cam.look->HasOperation(op)) << op;
}

}  // namespace
}  // namespace kv
