// Retained UI through the scripted input: hit testing, press and release order, groups, sticks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Camera.h"
#include "platform/Input.h"
#include "platform/Runtime.h"
#include "platform/Time.h"
#include "platform/ui/PointerEvent.h"
#include "platform/ui/TextEntry.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"

namespace kv {
namespace {

// Collects the hooks of every PointerLog in one list, apart from the button callbacks, which write
// to a log local to the test.
std::vector<std::string> g_events;

// Records the pointer hooks its object receives.
class PointerLog : public Behaviour<PointerLog> {
public:
    void OnPointerDown(const PointerEvent& e) override { g_events.push_back(Object().name + " down"); (void)e; }
    void OnPointerUp(const PointerEvent& e) override {
        g_events.push_back(Object().name + (e.inside ? " up inside" : " up outside"));
    }
};

struct UiTest : testing::Test {
    Runtime rt;
    InputService input;
    UiSystem ui;
    SceneObject* canvas = nullptr;

    void SetUp() override {
        // Time, input and screen size are static and outlive the fixture, so each test starts by
        // setting them to known values.
        Time::Reset();
        Input::Reset();
        g_events.clear();
        Screen::width = 1280, Screen::height = 720;
        rt.AddService(&input);
        rt.AddService(&ui);
        canvas = rt.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
    }
    void TearDown() override {
        Input::Reset();
        // LayoutScalesWithTheScreen changes the size, so it is put back for whatever test runs
        // next.
        Screen::width = 1280, Screen::height = 720;
    }
    template <class T>
    T* Add(const std::string& name, glm::vec2 center, glm::vec2 half, SceneObject* parent = nullptr) {
        SceneObject* o = rt.CreateObject(name);
        o->transform().SetParent(&(parent ? parent : canvas)->transform());
        T* e = o->AddComponent<T>();
        // With both anchors at the bottom left corner the offsets are screen coordinates, so a
        // widget spans center minus half to center plus half.
        e->SetRect({0, 0}, {0, 0}, center - half, center + half);
        o->AddComponent<PointerLog>();
        return e;
    }
    Button* ButtonAt(const std::string& name, glm::vec2 center, std::vector<std::string>& log,
                     SceneObject* parent = nullptr) {
        Button* b = Add<Button>(name, center, {50, 20}, parent);
        // The callbacks keep a reference to the log but a copy of the name, so the caller's log
        // has to outlive any press on the button.
        b->onPress = [&log, name] { log.push_back(name + " press"); };
        b->onRelease = [&log, name] { log.push_back(name + " release"); };
        b->onClick = [&log, name] { log.push_back(name + " click"); };
        return b;
    }
    // Pointer 0 is the first finger or the mouse. The fed input is handled within the step, so
    // results can be read once the helper returns.
    void Down(glm::vec2 p) {
        Input::FeedPointerDown(0, p);
        rt.step(0.02);
    }
    void Move(glm::vec2 p) {
        Input::FeedPointerPosition(p);
        rt.step(0.02);
    }
    void Up(glm::vec2 p) {
        Input::FeedPointerUp(0, p);
        rt.step(0.02);
    }
};

TEST_F(UiTest, TopmostWidgetTakesThePressAndClicksOnReleaseInside) {
    std::vector<std::string> log;
    ButtonAt("Below", {100, 100}, log);
    ButtonAt("Above", {120, 100}, log);  // later sibling: on top where they overlap
    // Below spans x 50 to 150 and Above spans 70 to 170, so 110 lies in both and draw order
    // decides.
    Down({110, 100});
    EXPECT_TRUE(ui.PointerOnUi());
    Up({112, 104});
    EXPECT_EQ(log, (std::vector<std::string>{"Above press", "Above release", "Above click"}));
    EXPECT_EQ(g_events, (std::vector<std::string>{"Above down", "Above up inside"}));
    EXPECT_FALSE(ui.PointerOnUi());
    log.clear();
    Down({55, 100});  // only the lower one here
    Up({55, 100});
    EXPECT_EQ(log, (std::vector<std::string>{"Below press", "Below release", "Below click"}));
}

TEST_F(UiTest, ReleaseOutsideGoesToThePressedWidgetWithoutAClick) {
    std::vector<std::string> log;
    ButtonAt("A", {100, 100}, log);
    ButtonAt("B", {400, 100}, log);
    Down({100, 100});
    Move({300, 300});
    // The press is bound to A until the release, so B hears nothing. A gets its release but no
    // click, because the pointer is no longer inside it.
    Up({400, 100});  // over B, but A took the press
    EXPECT_EQ(log, (std::vector<std::string>{"A press", "A release"}));
    EXPECT_EQ(g_events, (std::vector<std::string>{"A down", "A up outside"}));
}

TEST_F(UiTest, CanvasGroups) {
    // One combination of group flags, the callbacks expected from a press on the two stacked
    // buttons, and whether the press counts as on the UI.
    struct Case {
        bool interactable, blocksRaycasts;
        std::vector<std::string> log;
        bool onUi;
    } cases[] = {
        {true, true, {"Top press", "Top release", "Top click"}, true},
        {false, true, {}, true},  // blocks the press, reacts to nothing
        {false, false, {"Back press", "Back release", "Back click"}, true},  // the press falls through
        {true, false, {"Back press", "Back release", "Back click"}, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        // Back is created before the group, so it lies under Top at the same place and receives
        // whatever Top lets through.
        ButtonAt("Back", {200, 200}, log);
        SceneObject* group = rt.CreateObject("Group");
        group->transform().SetParent(&canvas->transform());
        CanvasGroup* g = group->AddComponent<CanvasGroup>();
        g->interactable = c.interactable;
        g->blocksRaycasts = c.blocksRaycasts;
        ButtonAt("Top", {200, 200}, log, group);
        Down({200, 200});
        // This is true in every case: when the press falls through Top it lands on Back, which is
        // UI as well.
        EXPECT_EQ(ui.PointerOnUi(), c.onUi);
        Up({200, 200});
        EXPECT_EQ(log, c.log) << c.interactable << c.blocksRaycasts;
        // The child list is copied first, since destroying objects can change the list being
        // walked. The old buttons must go before the next case because their callbacks refer to
        // this round's log.
        for (Transform* t : std::vector<Transform*>(canvas->transform().Children())) rt.Destroy(&t->Object());
        rt.step(0.02);
    }
}

TEST_F(UiTest, GroupAlphaMultipliesDown) {
    SceneObject* outer = rt.CreateObject("Outer");
    outer->transform().SetParent(&canvas->transform());
    outer->AddComponent<CanvasGroup>()->alpha = 0.5f;
    SceneObject* inner = rt.CreateObject("Inner");
    inner->transform().SetParent(&outer->transform());
    inner->AddComponent<CanvasGroup>()->alpha = 0.5f;
    Image* img = Add<Image>("Img", {100, 100}, {10, 10}, inner);
    // Both groups count: 0.5 from the outer times 0.5 from the inner gives 0.25, and the same
    // value reaches the drawn item below.
    EXPECT_FLOAT_EQ(img->Alpha(), 0.25f);
    rt.step(0.02);
    ASSERT_EQ(Gui::Items().size(), 1u);
    EXPECT_FLOAT_EQ(Gui::Items()[0].color.a, 0.25f);
}

TEST_F(UiTest, PressOverTheWorldIsNotOnTheUi) {
    std::vector<std::string> log;
    ButtonAt("A", {100, 100}, log);
    Down({600, 400});
    EXPECT_FALSE(ui.PointerOnUi());
    Up({100, 100});  // released over a button that never took the press
    EXPECT_TRUE(log.empty());
}

TEST_F(UiTest, JoystickAxesStayInRangeAndReturnToZero) {
    Add<Joystick>("Stick", {150, 150}, {100, 100});
    Down({150, 150});
    EXPECT_FLOAT_EQ(Input::Axis("Horizontal"), 0);
    Move({200, 150});  // half the radius to the right
    // The stick is 200 wide, so its radius is 100 and a move of 50 gives 50 / 100 = 0.5.
    EXPECT_NEAR(Input::Axis("Horizontal"), 0.5f, 1e-5f);
    EXPECT_NEAR(Input::Axis("Vertical"), 0.0f, 1e-5f);
    Move({150, 1000});  // far above: clamped to the rim
    EXPECT_NEAR(Input::Axis("Vertical"), 1.0f, 1e-5f);
    Move({-500, -500});
    const float h = Input::Axis("Horizontal"), v = Input::Axis("Vertical");
    // The offset is (-650, -650), far past the rim. It is shortened along its own direction,
    // giving about -0.707 on each axis and a length of 1, rather than -1 on both.
    EXPECT_NEAR(h * h + v * v, 1.0f, 1e-4f);
    EXPECT_GE(h, -1.0f);
    // The release is far outside the stick, yet it must still reach it, or the axes would stay at
    // their last values.
    Up({-500, -500});
    EXPECT_EQ(Input::Axis("Horizontal"), 0);
    EXPECT_EQ(Input::Axis("Vertical"), 0);
}

TEST_F(UiTest, LookAreaTurnsAndAButtonPressDoesNot) {
    std::vector<std::string> log;
    SceneObject* look = rt.CreateObject("Look");
    look->transform().SetParent(&canvas->transform());
    look->AddComponent<LookArea>()->SetRect({0, 0}, {1, 1}, {0, 0}, {0, 0});  // the whole screen
    // Added after the look area, so it is on top of it and takes presses within its own rectangle.
    ButtonAt("Jump", {1200, 100}, log);
    Down({600, 300});
    Move({620, 290});
    // Each pixel of drag counts as 0.1: 20 to the right gives 2 and 10 down gives -1.
    EXPECT_NEAR(Input::Axis("Mouse X"), 2.0f, 1e-5f);
    EXPECT_NEAR(Input::Axis("Mouse Y"), -1.0f, 1e-5f);
    Up({620, 290});
    Input::FeedAxis("Mouse X", 3);  // what a mouse drag feeds
    Down({1200, 100});
    // The press belongs to the button, so the drag fed just before must not turn the view; the
    // axis reads zero after the step.
    EXPECT_EQ(Input::Axis("Mouse X"), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"Jump press"}));
}

TEST_F(UiTest, TwoFingersHoldTheStickAndTheLookAreaAtOnce) {
    std::vector<std::string> log;
    SceneObject* look = rt.CreateObject("Look");
    look->transform().SetParent(&canvas->transform());
    look->AddComponent<LookArea>()->SetRect({0, 0}, {1, 1}, {0, 0}, {0, 0});
    Add<Joystick>("Stick", {150, 150}, {100, 100});
    ButtonAt("Jump", {1200, 100}, log);

    Down({150, 150});  // first finger: the stick
    // Not followed by a step of its own: the one inside Move handles this press together with the
    // stick's movement.
    Input::FeedTouchDown(1, {600, 300});  // second finger: the look area
    Move({200, 150});
    Input::FeedTouchMove(1, {620, 290});
    rt.step(0.02);
    EXPECT_NEAR(Input::Axis("Horizontal"), 0.5f, 1e-5f) << "the stick keeps its finger";
    EXPECT_NEAR(Input::Axis("Mouse X"), 2.0f, 1e-5f) << "the look area turns with the other one";
    EXPECT_NEAR(Input::Axis("Mouse Y"), -1.0f, 1e-5f);

    Input::FeedTouchUp(1, {620, 290});
    rt.step(0.02);
    // The new finger has its own id while finger 0 still holds the stick, so the tap must neither
    // end nor move that hold.
    Input::FeedTouchDown(2, {1200, 100});  // a third finger taps the button
    rt.step(0.02);
    Input::FeedTouchUp(2, {1200, 100});
    rt.step(0.02);
    EXPECT_EQ(log, (std::vector<std::string>{"Jump press", "Jump release", "Jump click"}));
    EXPECT_NEAR(Input::Axis("Horizontal"), 0.5f, 1e-5f) << "still held by the first finger";
    Up({200, 150});
    EXPECT_EQ(Input::Axis("Horizontal"), 0);
}

TEST_F(UiTest, LayoutScalesWithTheScreen) {
    SceneObject* o = rt.CreateObject("Panel");
    o->transform().SetParent(&canvas->transform());
    Image* panel = o->AddComponent<Image>();
    // Offsets count from the anchor at the right edge: 1280 - 120 = 1160 and 1280 - 20 = 1260.
    panel->SetRect({1, 0}, {1, 0}, {-120, 20}, {-20, 70});  // bottom right corner
    ScreenRect r = panel->Rect();
    EXPECT_EQ(r.min, glm::vec2(1160, 20));
    EXPECT_EQ(r.max, glm::vec2(1260, 70));
    Screen::width = 2560, Screen::height = 1440;
    r = panel->Rect();
    // The screen is twice as large, so offsets double before they are added to the anchor: 2560 -
    // 240 = 2320, and the bottom offset of 20 becomes 40.
    EXPECT_EQ(r.min, glm::vec2(2320, 40));
    EXPECT_EQ(r.max, glm::vec2(2520, 140));
    // A child stretched over its parent follows it.
    SceneObject* c = rt.CreateObject("Fill");
    c->transform().SetParent(&o->transform());
    Image* fill = c->AddComponent<Image>();
    // Anchors are fractions of the parent's rectangle, not of the screen. The panel is 200 pixels
    // wide here, so half of it ends at 2320 + 100 = 2420.
    fill->SetRect({0, 0}, {0.5f, 1}, {0, 0}, {0, 0});
    EXPECT_EQ(fill->Rect().min, glm::vec2(2320, 40));
    EXPECT_EQ(fill->Rect().max, glm::vec2(2420, 140));
}

TEST_F(UiTest, SliderFollowsTheDragWithinItsRange) {
    Slider* s = Add<Slider>("Sensitivity", {300, 100}, {100, 10});
    s->minValue = 1, s->maxValue = 5;
    std::vector<float> changes;
    s->onValueChanged = [&](float v) { changes.push_back(v); };
    Down({250, 100});
    // The slider spans x 200 to 400, so 250 is a quarter of the way and the value is 1 + 0.25 * 4
    // = 2.
    EXPECT_FLOAT_EQ(s->value, 2);
    Move({1000, 100});
    EXPECT_FLOAT_EQ(s->value, 5);
    Up({1000, 100});
    // The release happens where the drag ended and leaves the value at 5, so it reports no third
    // change.
    EXPECT_EQ(changes, (std::vector<float>{2, 5}));
}

TEST_F(UiTest, TextInputTakesTypingWhileFocused) {
    TextInput* field = Add<TextInput>("Name", {300, 300}, {100, 20});
    field->characterLimit = 4;
    std::string submitted;
    field->onEndEdit = [&](const std::string& t) { submitted = t; };
    // Text fed while no field has focus is dropped, not kept: it must not turn up once the field
    // is clicked below.
    TextEntry::Feed("ignored");
    rt.step(0.02);
    EXPECT_EQ(field->text, "");  // not focused
    Down({300, 300});
    Up({300, 300});
    TextEntry::Feed("Dünya!");  // six characters, the limit keeps four
    rt.step(0.02);
    // The limit counts characters, not bytes: these four take five bytes in UTF-8, since ü needs
    // two.
    EXPECT_EQ(field->text, "Düny");
    // Key code 8 deletes the last character of the focused field.
    Input::FeedKeyDown(8);
    rt.step(0.02);
    EXPECT_EQ(field->text, "Dün");
    Input::FeedKeyDown(8);
    rt.step(0.02);
    EXPECT_EQ(field->text, "Dü");
    Input::FeedKeyDown(8);
    rt.step(0.02);
    EXPECT_EQ(field->text, "D");  // the two bytes of ü went together
    // Key code 13 finishes the edit: onEndEdit gets the final text and the field gives up focus.
    Input::FeedKeyDown(13);
    rt.step(0.02);
    EXPECT_EQ(submitted, "D");
    EXPECT_FALSE(field->focused);
}

TEST_F(UiTest, DrawOrderIsBottomFirstAndHiddenObjectsAreSkipped) {
    Image* a = Add<Image>("A", {100, 100}, {10, 10});
    a->color = {1, 0, 0, 1};
    Image* b = Add<Image>("B", {100, 100}, {10, 10});
    b->color = {0, 1, 0, 1};
    Image* c = Add<Image>("C", {100, 100}, {10, 10});
    // C would be the topmost of the three, so both the draw list and the hit test have to skip it.
    c->Object().SetActive(false);
    rt.step(0.02);
    ASSERT_EQ(Gui::Items().size(), 2u);
    EXPECT_EQ(Gui::Items()[0].color, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(Gui::Items()[1].color, glm::vec4(0, 1, 0, 1));
    // Gui rects have their origin at the top left.
    EXPECT_EQ(Gui::Items()[0].rect.y, 720 - 110);
    EXPECT_EQ(UiSystem::HitTest({100, 100}), b);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// Canvases are found through the list they join when created, not by asking every object: in
// creation order of their objects, then by sort order; inactive, disabled, destroyed, nested and
// other runtimes' canvases are not drawn.
TEST_F(UiTest, CanvasesComeInObjectOrderBySortOrderAndOnlyWhenLive) {
    // The objects are made in one order and their canvases added in another, so that sorting by
    // object can be told apart from the order of joining the list.
    SceneObject* older = rt.CreateObject("older");
    SceneObject* top = rt.CreateObject("top");
    top->AddComponent<Canvas>()->sortOrder = 5;
    SceneObject* newer = rt.CreateObject("newer");
    newer->AddComponent<Canvas>();
    older->AddComponent<Canvas>();  // its object is older than newer's, so it comes first
    auto element = [&](SceneObject* parent) {
        SceneObject* o = rt.CreateObject("e");
        o->transform().SetParent(&parent->transform());
        return o->AddComponent<Image>();
    };
    Image* inFirst = element(canvas);
    Image* inOlder = element(older);
    Image* inTop = element(top);
    Image* inNewer = element(newer);
    SceneObject* nested = rt.CreateObject("nested");
    nested->transform().SetParent(&newer->transform());
    // A nested canvas is drawn as part of its parent, so its sort order has no effect: inNested
    // follows inNewer and stays before inTop, although 9 is more than 5.
    nested->AddComponent<Canvas>()->sortOrder = 9;
    Image* inNested = element(nested);
    EXPECT_EQ(UiSystem::Elements(), (std::vector<UiElement*>{inFirst, inOlder, inNewer, inNested, inTop}));

    older->SetActive(false);
    // Disabling the outer canvas removes the nested one's element too, while its object stays
    // active.
    newer->GetComponent<Canvas>()->enabled = false;
    EXPECT_EQ(UiSystem::Elements(), (std::vector<UiElement*>{inFirst, inTop}));
    Destroy(top);
    // Checked before any step, so a destroyed canvas has to drop out at once and not at the next
    // frame.
    EXPECT_EQ(UiSystem::Elements(), (std::vector<UiElement*>{inFirst})) << "not drawn once destroyed";
    rt.step(0.02);
    EXPECT_EQ(UiSystem::Elements(), (std::vector<UiElement*>{inFirst}));
    {
        // Creating a second runtime makes it the current one, and leaving this scope makes the
        // fixture's current again, which the last check relies on.
        Runtime other;
        other.CreateObject("elsewhere")->AddComponent<Canvas>();
        EXPECT_TRUE(UiSystem::Elements().empty()) << "the current runtime has none of its own";
    }
    EXPECT_EQ(UiSystem::Elements(), (std::vector<UiElement*>{inFirst}));
}

}  // namespace
}  // namespace kv
