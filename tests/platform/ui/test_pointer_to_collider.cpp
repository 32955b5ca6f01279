// A press no UI element takes goes to the world: the first collider under the pointer, seen
// from the main camera, gets OnPointerDown and, when the press ends, OnPointerUp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Camera.h"
#include "platform/Input.h"
#include "platform/Runtime.h"
#include "platform/Time.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/PointerEvent.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"

namespace kv {
namespace {

// Shared by all PressLog components, so that one list shows the order of calls across objects.
// SetUp empties it before each test.
std::vector<std::string> g_log;

class PressLog : public Behaviour<PressLog> {
public:
    void OnPointerDown(const PointerEvent& e) override {
        // The event must name the object that receives it; a mismatch adds a suffix to the entry
        // and so fails the list comparison in the test.
        g_log.push_back(Object().name + " down" + (e.target == &Object() ? "" : " (wrong target)"));
    }
    void OnPointerUp(const PointerEvent& e) override {
        g_log.push_back(Object().name + (e.inside ? " up on it" : " up elsewhere"));
    }
};

struct PointerWorldTest : testing::Test {
    Runtime rt;
    // Built from rt, so it has to be declared after it: members are constructed in declaration
    // order.
    PhysicsWorld physics{rt};
    InputService input;
    UiSystem ui;
    Camera* camera = nullptr;

    void SetUp() override {
        Time::Reset();
        Input::Reset();
        g_log.clear();
        Screen::width = 1280, Screen::height = 720;
        rt.AddService(&input);
        rt.AddService(&ui);
        SceneObject* cam = rt.CreateObject("Main Camera");
        camera = cam->AddComponent<Camera>();
        // The camera keeps its starting pose and looks along +z, so boxes at x 0, y 0 and positive
        // z lie under the middle of the screen.
        Camera::main = camera;
    }
    void TearDown() override {
        // The pointer is static while the camera belongs to this fixture's runtime, so it is
        // cleared before the runtime goes away.
        Camera::main = nullptr;
        Input::Reset();
    }
    SceneObject* BoxAt(const std::string& name, glm::vec3 at, bool trigger = false) {
        SceneObject* o = rt.CreateObject(name);
        o->transform().SetPosition(at);
        o->AddComponent<BoxCollider>()->isTrigger = trigger;
        o->AddComponent<PressLog>();
        return o;
    }
    // Feeding only records the press; the hooks are called during the step, so each helper runs
    // one frame before the test looks at the log.
    void Down(glm::vec2 at) {
        Input::FeedPointerDown(0, at);
        rt.step(0.02);
    }
    void Up(glm::vec2 at) {
        Input::FeedPointerUp(0, at);
        rt.step(0.02);
    }
    const glm::vec2 centre{640, 360};
};

TEST_F(PointerWorldTest, TheNearestColliderUnderThePointerGetsThePressAndItsRelease) {
    BoxAt("near", {0, 0, 4});
    BoxAt("far", {0, 0, 8});
    rt.step(0.02);
    Down(centre);
    Up(centre);
    EXPECT_EQ(g_log, (std::vector<std::string>{"near down", "near up on it"}));
}

TEST_F(PointerWorldTest, AReleaseAwayFromTheObjectStillReachesIt) {
    BoxAt("box", {0, 0, 4}, true);  // triggers are hit as well
    rt.step(0.02);
    Down(centre);
    // The release point is off the box, so inside is false, but the call still goes to the object
    // that took the press.
    Up({10, 10});
    EXPECT_EQ(g_log, (std::vector<std::string>{"box down", "box up elsewhere"}));
}

TEST_F(PointerWorldTest, APressOnAButtonOrOnNothingReachesNoCollider) {
    BoxAt("box", {0, 0, 4});
    SceneObject* canvas = rt.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    SceneObject* b = rt.CreateObject("button");
    b->transform().SetParent(&canvas->transform());
    // The button covers 40 by 40 pixels around the centre, directly in front of the box, so the
    // press stops at the UI.
    b->AddComponent<Button>()->SetRect({0, 0}, {0, 0}, centre - glm::vec2(20), centre + glm::vec2(20));
    rt.step(0.02);
    Down(centre);
    Up(centre);
    Down({50, 50});  // sky
    Up({50, 50});
    EXPECT_TRUE(g_log.empty());
    // A look area is the view of the world: a press on it goes through.
    b->SetActive(false);
    SceneObject* look = rt.CreateObject("look");
    look->transform().SetParent(&canvas->transform());
    // Anchors from corner to corner with zero offsets fill the whole canvas.
    look->AddComponent<LookArea>()->SetRect({0, 0}, {1, 1}, {0, 0}, {0, 0});
    rt.step(0.02);
    Down(centre);
    EXPECT_EQ(g_log, (std::vector<std::string>{"box down"}));
}

TEST_F(PointerWorldTest, WithoutAMainCameraOrWithTheObjectInactiveNothingIsPressed) {
    SceneObject* box = BoxAt("box", {0, 0, 4});
    rt.step(0.02);
    // The two causes are tried one at a time: first no camera with the box active, then the camera
    // back with the box inactive. The log must stay empty through both.
    Camera::main = nullptr;
    Down(centre);
    Up(centre);
    Camera::main = camera;
    box->SetActive(false);
    Down(centre);
    Up(centre);
    EXPECT_TRUE(g_log.empty());
}

}  // namespace
}  // namespace kv
