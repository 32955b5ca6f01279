// Finding a shown UI element by its label text, object name or tag.
#include <gtest/gtest.h>

#include "platform/Camera.h"
#include "platform/Runtime.h"
#include "platform/ui/UiLookup.h"
#include "platform/ui/Widgets.h"

namespace kv {
namespace {

// Each test gets its own Runtime holding one canvas, which Add uses as the parent when none is
// given.
struct UiLookupTest : testing::Test {
    Runtime rt;
    SceneObject* canvas = nullptr;
    void SetUp() override {
        // The screen size is static, so it is set here for each test. At this size one layout unit
        // is one pixel, and an element centred at x 5000 is far outside.
        Screen::width = 1280, Screen::height = 720;
        canvas = rt.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
    }
    template <class T>
    T* Add(const std::string& name, glm::vec2 center, SceneObject* parent = nullptr) {
        SceneObject* o = rt.CreateObject(name);
        o->transform().SetParent(&(parent ? parent : canvas)->transform());
        T* e = o->AddComponent<T>();
        // Both anchors sit at the bottom left corner, so the offsets are plain screen coordinates
        // of an 80 by 40 box around the center.
        e->SetRect({0, 0}, {0, 0}, center - glm::vec2(40, 20), center + glm::vec2(40, 20));
        return e;
    }
};

TEST_F(UiLookupTest, ByLabelNameOrTag) {
    Button* save = Add<Button>("SaveButton", {100, 100});
    save->label = "Save game";
    save->Object().tag = "Kaydet";
    Text* hunger = Add<Text>("HungerText", {300, 600});
    hunger->text = "Hunger";
    EXPECT_EQ(FindVisibleUiElement("Save game"), save);
    EXPECT_EQ(FindVisibleUiElement("SaveButton"), save);
    EXPECT_EQ(FindVisibleUiElement("Kaydet"), save);
    EXPECT_EQ(FindVisibleUiElement("Hunger"), hunger);
    EXPECT_EQ(FindVisibleUiElement("HungerText"), hunger);
    EXPECT_EQ(FindVisibleUiElement("Nothing"), nullptr);
    EXPECT_EQ(FindVisibleUiElement("save game"), nullptr) << "names are matched exactly";
    EXPECT_EQ(FindVisibleUiElement("Save game")->Rect().Center(), glm::vec2(100, 100));
}

TEST_F(UiLookupTest, HiddenElementsAreNotFound) {
    Button* inactive = Add<Button>("Inactive", {100, 100});
    inactive->Object().SetActive(false);
    // The object stays active here and just the component is switched off; either switch alone has
    // to hide the element.
    Button* disabled = Add<Button>("Disabled", {200, 100});
    disabled->enabled = false;
    SceneObject* panel = rt.CreateObject("Panel");
    panel->transform().SetParent(&canvas->transform());
    // The button below has no alpha of its own set; the group's zero multiplies down to it and
    // makes it invisible.
    panel->AddComponent<CanvasGroup>()->alpha = 0;
    Add<Button>("Faded", {300, 100}, panel);
    Add<Button>("Offscreen", {5000, 100});
    SceneObject* closed = rt.CreateObject("Closed panel");
    closed->transform().SetParent(&canvas->transform());
    Add<Button>("Inside closed", {400, 100}, closed);
    // The button inside is still active itself, so the lookup has to take its ancestors into
    // account.
    closed->SetActive(false);
    SceneObject* loose = rt.CreateObject("NoCanvas");  // not under any canvas
    loose->AddComponent<Button>();
    for (const char* name : {"Inactive", "Disabled", "Faded", "Offscreen", "Inside closed", "NoCanvas"})
        EXPECT_EQ(FindVisibleUiElement(name), nullptr) << name;
}

TEST_F(UiLookupTest, APressableElementWinsThenTheTopmost) {
    Text* label = Add<Text>("Label", {100, 100});
    label->text = "Jump";
    Button* jump = Add<Button>("JumpButton", {100, 100});
    jump->label = "";
    jump->Object().tag = "Jump";
    Text* caption = Add<Text>("Caption", {100, 100});  // drawn above the button
    caption->text = "Jump";
    // The two texts match by their text and the button by its tag. The caption is drawn last, yet
    // the button wins because pressable comes before topmost.
    EXPECT_EQ(FindVisibleUiElement("Jump"), jump);
    Button* top = Add<Button>("Jump", {600, 100});
    // Now two buttons match, one by tag and one by object name. The later sibling is higher in
    // draw order and wins, even though the two do not overlap.
    EXPECT_EQ(FindVisibleUiElement("Jump"), top);
}

}  // namespace
}  // namespace kv
