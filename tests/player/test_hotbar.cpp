/*
 * Presses hotbar slots and checks what each puts in the player's hand. A slot's object name is its
 * code: tool codes set `elde` on the player's YaratikHasar, other numbers become
 * ExampleInventory::HeldBlock. The fixture builds the joystick and player first, because slots
 * look them up in their first frame; so a test adds its slots, steps, then presses. One test sends
 * the press through input and UI instead, and the last covers the toggle that opens the bar.
 */
#include <gtest/gtest.h>

#include <string>

#include "PlayerFixtures.h"
#include "player/YaratikHasar.h"
#include "interaction/ExampleInventory.h"
#include "platform/Animator.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/ui/PointerEvent.h"
#include "platform/ui/UiSystem.h"
#include "player/HotBarEvent.h"
#include "player/InventorySystem.h"

namespace kv {
namespace {

using playertest::PlainScene;
using Silah = YaratikHasar::Silah;

class HotbarTest : public PlainScene {
protected:
    HotbarTest() {
        rt.AddService(&input);
        rt.AddService(&ui);
        canvas = rt.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        joystick = Child(canvas, "Joystick");
        joystick->tag = "Joystick";
        joystick->AddComponent<Joystick>()->SetRect({0, 0}, {0, 0}, {20, 20}, {220, 220});
        bar = Child(canvas, "Hotbar");
        highlight = Child(bar, "Highlight")->AddComponent<Image>();
        // Keeps the highlight out of pointer hits, since it is larger than a slot and lies right
        // over the chosen one.
        highlight->raycastTarget = false;
        highlight->SetRect({0.5f, 0}, {0.5f, 0}, {-400, 10}, {-340, 70});  // 60 × 60
        player = rt.CreateObject("Player");
        player->tag = "Player";
        hasar = player->AddComponent<YaratikHasar>();
    }
    // A slot 50 wide at x offset `x` in the bar, named with its code.
    InventorySystem* Slot(const std::string& name, float x) {
        SceneObject* o = Child(bar, name);
        o->AddComponent<Button>()->SetRect({0.5f, 0}, {0.5f, 0}, {x, 15}, {x + 50, 65});
        auto* slot = o->AddComponent<InventorySystem>();
        slot->_selected = highlight;
        return slot;
    }
    // Calls the handler directly, so the effect can be checked at once, without a frame, an input
    // event or a hit test.
    static void Press(InventorySystem* slot) { slot->OnPointerDown(PointerEvent{}); }
    static void Release(InventorySystem* slot) { slot->OnPointerUp(PointerEvent{}); }
    glm::vec2 HighlightCentre() const { return highlight->Rect().Center(); }
    static glm::vec2 Centre(InventorySystem* slot) { return slot->Object().GetComponent<UiElement>()->Rect().Center(); }

    InputService input;
    UiSystem ui;
    SceneObject* canvas = nullptr;
    SceneObject* joystick = nullptr;
    SceneObject* bar = nullptr;
    Image* highlight = nullptr;
    SceneObject* player = nullptr;
    YaratikHasar* hasar = nullptr;
};

TEST_F(HotbarTest, AtStartEverySlotFindsThePlayerAndTheStickAndTheHighlightEndsOnTheLast) {
    InventorySystem* a = Slot("5", -200);
    InventorySystem* b = Slot("27", -100);
    Step();
    EXPECT_EQ(a->joy, joystick);
    EXPECT_EQ(a->hasar, hasar);
    EXPECT_EQ(b->hasar, hasar);
    EXPECT_EQ(HighlightCentre(), Centre(b));
    EXPECT_EQ(highlight->Rect().Size(), glm::vec2(60, 60));  // moved, not resized
}

struct SlotCase {
    const char* name;
    std::uint16_t held;  // HeldBlock afterwards (it starts at 9)
    Silah tool;          // elde afterwards (it starts as the sword)
};

class SlotPressTest : public HotbarTest, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(SlotPressTest, ASlotSelectsItsBlockOrTool) {
    const SlotCase& c = GetParam();
    InventorySystem* other = Slot("9", -300);
    InventorySystem* slot = Slot(c.name, 100);
    Step();
    // The start left the highlight on the slot under test, so another slot is pressed first;
    // otherwise the highlight check below would pass even if the press did nothing. It also sets
    // the held block to 9, which a tool must leave alone.
    Press(other);
    Release(other);
    ASSERT_EQ(ExampleInventory::HeldBlock, 9);
    ASSERT_EQ(HighlightCentre(), Centre(other));
    hasar->elde = Silah::kilic;
    Press(slot);
    EXPECT_EQ(ExampleInventory::HeldBlock, c.held);
    EXPECT_EQ(hasar->elde, c.tool);
    EXPECT_EQ(HighlightCentre(), Centre(slot));
    // Tool cases expect the 9 from the first press to stay, so a different value marks a block
    // case. A block case with code 9 would be taken for a tool here.
    const bool block = c.held != 9;
    EXPECT_EQ(joystick->activeSelf(), !block);  // a block press hides the stick until release
    Release(slot);
    EXPECT_TRUE(joystick->activeSelf());
}

// Codes 27, 28 and 0 are tools; the rest are block ids up to 65535, the largest 16-bit value.
// Tests are named by index because a code with spaces is not valid in a GoogleTest name.
INSTANTIATE_TEST_SUITE_P(Codes, SlotPressTest,
                         ::testing::Values(SlotCase{"27", 9, Silah::kazma}, SlotCase{"28", 9, Silah::kilic},
                                           SlotCase{"0", 9, Silah::cekic}, SlotCase{"1", 1, Silah::kilic},
                                           SlotCase{"70", 70, Silah::kilic}, SlotCase{"65535", 65535, Silah::kilic},
                                           SlotCase{" 12 ", 12, Silah::kilic}),
                         [](const auto& info) { return "Slot" + std::to_string(info.index); });

TEST_F(HotbarTest, AToolAfterABlockKeepsTheBlockInHand) {
    InventorySystem* stone = Slot("2", -300);
    InventorySystem* pickaxe = Slot("27", -200);
    InventorySystem* hammer = Slot("0", -100);
    Step();
    Press(stone);
    Release(stone);
    Press(pickaxe);
    Release(pickaxe);
    EXPECT_EQ(ExampleInventory::HeldBlock, 2);
    EXPECT_EQ(hasar->elde, Silah::kazma);
    Press(hammer);
    EXPECT_EQ(hasar->elde, Silah::cekic);
    EXPECT_EQ(ExampleInventory::HeldBlock, 2);
    EXPECT_TRUE(joystick->activeSelf());
}

TEST_F(HotbarTest, ASlotNamedWithoutABlockIdChangesNothingAndIsLogged) {
    InventorySystem* good = Slot("4", -300);
    Step();
    Press(good);
    Release(good);
    hasar->elde = Silah::kazma;
    // None of these is a whole number from 0 to 65535. 70000 is past the 16-bit range and would
    // wrap to 4464 if merely cast.
    for (const char* name : {"abc", "", "12a", "1.5", "-3", "70000", "Slot 5"}) {
        InventorySystem* bad = Slot(name, 200);
        Step();
        // Read after the step, because the new slot's start may move the highlight. The log
        // capture also begins after it, so that it counts only what the press logs.
        const glm::vec2 before = HighlightCentre();
        LogCapture log;
        Press(bad);
        EXPECT_EQ(ExampleInventory::HeldBlock, 4) << name;
        EXPECT_EQ(hasar->elde, Silah::kazma) << name;
        EXPECT_EQ(HighlightCentre(), before) << name;
        EXPECT_TRUE(joystick->activeSelf()) << name;
        EXPECT_EQ(log.Count(LogLevel::Error), 1u) << name;
        Release(bad);
        Destroy(&bad->Object());
        Step();
    }
}

TEST_F(HotbarTest, WithoutAHighlightABlockSlotDoesNothingButAToolSlotStillWorks) {
    InventorySystem* block = Slot("6", -300);
    InventorySystem* sword = Slot("28", -200);
    block->_selected = nullptr;
    sword->_selected = nullptr;
    Step();
    hasar->elde = Silah::cekic;
    Press(block);
    // Still the value from before the press: block 6 was not taken, and the stick stays because
    // the press stopped before hiding it.
    EXPECT_EQ(ExampleInventory::HeldBlock, 0);
    EXPECT_TRUE(joystick->activeSelf());
    Release(block);
    Press(sword);
    EXPECT_EQ(hasar->elde, Silah::kilic);
}

TEST_F(HotbarTest, APointerPressOnTheSlotGoesThroughTheUi) {
    InventorySystem* slot = Slot("3", -300);
    Step();
    const glm::vec2 at = Centre(slot);
    Input::FeedPointerDown(0, at);
    // The fed pointer event reaches the slot only when a frame runs the input and UI services, so
    // the checks follow a step.
    Step();
    EXPECT_EQ(ExampleInventory::HeldBlock, 3);
    EXPECT_FALSE(joystick->activeSelf());
    Input::FeedPointerUp(0, at);
    Step();
    EXPECT_TRUE(joystick->activeSelf());
}

TEST_F(HotbarTest, TheToggleOpensAndClosesTheHotbarWithItsArrow) {
    SceneObject* toggle = Child(canvas, "Hotbar toggle");
    toggle->AddComponent<Button>();
    auto* event = toggle->AddComponent<HotBarEvent>();
    auto* anim = bar->AddComponent<Animator>();
    event->_anim = anim;
    // The event component is never given this text; it has to find the arrow itself, here on a
    // child of the toggle object.
    Text* label = Child(toggle, "Arrow")->AddComponent<Text>();
    label->text = "<";
    Step();
    EXPECT_FALSE(event->ac);
    struct Press {
        bool open;
        const char* arrow;
    };
    // The third press shows that closing leaves the toggle ready to open again. Flag, animator
    // parameter and arrow must agree right after each press, with no frame between.
    for (const Press& p : {Press{true, ">"}, Press{false, "<"}, Press{true, ">"}}) {
        event->OnPointerDown(PointerEvent{});
        EXPECT_EQ(event->ac, p.open);
        EXPECT_EQ(anim->GetBool("Ac"), p.open);
        EXPECT_EQ(label->text, p.arrow);
    }
}

}  // namespace
}  // namespace kv
