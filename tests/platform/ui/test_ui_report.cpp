// What the UI shows, as the run report lists it: shown elements with their texts, names, tags
// and rects in pixels from the top left; hidden and faded ones left out; one outside the screen
// listed as such; the boxes and labels of OnGuiPass hooks after them, named where named.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "platform/Camera.h"
#include "platform/Input.h"
#include "platform/Runtime.h"
#include "platform/Time.h"
#include "platform/ui/Gui.h"
#include "platform/ui/UiReport.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"

namespace kv {
namespace {

class HelpBox : public Behaviour<HelpBox> {
public:
    void OnGuiPass() override {
        Gui::Box({20, 500, 200, 180});
        Gui::Name("Key help");
        Gui::Label({30, 510, 180, 20}, "F - flashlight");
        Gui::Label({30, 530, 180, 20}, "");  // nothing to read: not listed
    }
};

struct UiReportTest : testing::Test {
    Runtime rt;
    InputService input;
    UiSystem ui;
    SceneObject* canvas = nullptr;

    void SetUp() override {
        Time::Reset();
        Input::Reset();
        Screen::width = 1280, Screen::height = 720;
        rt.AddService(&input);
        rt.AddService(&ui);
        canvas = rt.CreateObject("HUD");
        canvas->AddComponent<Canvas>();
    }
    void TearDown() override { Screen::width = 1280, Screen::height = 720; }
    template <class T>
    T* Add(const std::string& name, glm::vec2 min, glm::vec2 max, SceneObject* parent = nullptr) {
        SceneObject* o = rt.CreateObject(name);
        o->transform().SetParent(&(parent ? parent : canvas)->transform());
        T* e = o->AddComponent<T>();
        e->SetRect({0, 0}, {0, 0}, min, max);
        return e;
    }
    static const nlohmann::json* Named(const nlohmann::json& list, const std::string& name) {
        for (const auto& e : list)
            if (e["name"] == name) return &e;
        return nullptr;
    }
};

TEST_F(UiReportTest, ShownElementsWithTheirTextsAndRectsFromTheTopLeft) {
    Button* jump = Add<Button>("Jump button", {1084, 36}, {1244, 196});
    jump->label = "Jump";
    jump->Object().tag = "Jump";
    Add<Text>("Health", {24, 650}, {266, 678})->text = "Health : 100";
    // Faded out, switched off, or with no size: not shown.
    SceneObject* panel = rt.CreateObject("Panel");
    panel->transform().SetParent(&canvas->transform());
    panel->AddComponent<CanvasGroup>()->alpha = 0;
    Add<Button>("Exit", {10, 10}, {100, 40}, panel)->label = "Exit";
    Add<Image>("Off", {10, 10}, {20, 20})->Object().SetActive(false);
    Add<Image>("Flat", {10, 10}, {10, 40});
    // Wholly to the right of the screen: listed, and said to be off it.
    Add<Image>("Slid out", {1300, 100}, {1400, 200});
    rt.CreateObject("Help")->AddComponent<HelpBox>();
    rt.step(1.0 / 60);

    const nlohmann::json list = DescribeShownUi();
    const nlohmann::json* j = Named(list, "Jump button");
    ASSERT_NE(j, nullptr) << list.dump(2);
    EXPECT_EQ((*j)["text"], "Jump");
    EXPECT_EQ((*j)["tag"], "Jump");
    EXPECT_EQ((*j)["kind"], "button");
    EXPECT_EQ((*j)["canvas"], "HUD");
    EXPECT_EQ((*j)["interactive"], true);
    EXPECT_EQ((*j)["onScreen"], true);
    EXPECT_EQ((*j)["rect"], (nlohmann::json{{"x", 1084}, {"y", 524}, {"width", 160}, {"height", 160}}));
    const nlohmann::json* health = Named(list, "Health");
    ASSERT_NE(health, nullptr);
    EXPECT_EQ((*health)["text"], "Health : 100");
    EXPECT_EQ((*health)["kind"], "text");
    EXPECT_EQ((*health)["rect"]["y"], 42);
    for (const char* hidden : {"Exit", "Off", "Flat"}) EXPECT_EQ(Named(list, hidden), nullptr) << hidden;
    const nlohmann::json* slid = Named(list, "Slid out");
    ASSERT_NE(slid, nullptr);
    EXPECT_EQ((*slid)["onScreen"], false);

    const nlohmann::json* help = Named(list, "Key help");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ((*help)["kind"], "box");
    EXPECT_EQ((*help)["canvas"], "");
    EXPECT_EQ((*help)["rect"], (nlohmann::json{{"x", 20}, {"y", 500}, {"width", 200}, {"height", 180}}));
    int labels = 0;
    for (const auto& e : list)
        if (e["kind"] == "label") {
            ++labels;
            EXPECT_EQ(e["text"], "F - flashlight");
        }
    EXPECT_EQ(labels, 1) << "the widgets' own labels are not listed twice, an empty one not at all";
}

TEST_F(UiReportTest, RectsFollowTheScreenSize) {
    Button* b = Add<Button>("Corner", {0, 0}, {100, 50});
    b->SetRect({1, 1}, {1, 1}, {-100, -50}, {0, 0});  // the top right corner
    Screen::width = 800, Screen::height = 480;
    rt.step(1.0 / 60);
    const nlohmann::json list = DescribeShownUi();
    const nlohmann::json* corner = Named(list, "Corner");
    ASSERT_NE(corner, nullptr);
    // Offsets scale with the canvas: 480 of 720 reference pixels.
    const double s = 480.0 / 720;
    EXPECT_NEAR((*corner)["rect"]["x"].get<double>(), 800 - 100 * s, 0.1);
    EXPECT_NEAR((*corner)["rect"]["y"].get<double>(), 0, 0.1);
    EXPECT_NEAR((*corner)["rect"]["width"].get<double>(), 100 * s, 0.1);
}

}  // namespace
}  // namespace kv
