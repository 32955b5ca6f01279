// The runtime visits each per-frame hook through a list of the components that have it, kept in
// frame order as components are created, enabled, disabled and destroyed, and starts components
// from a list of those not started yet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Runtime.h"

namespace kv {
namespace {

// Shared by the component classes below. Entries are appended in the order the hooks run, so
// comparing the whole vector checks which hooks ran and in what order.
std::vector<std::string> g_calls;

class FrameOnly : public Behaviour<FrameOnly> {
public:
    std::string name;
    void OnStart() override { g_calls.push_back(name + ".start"); }
    void OnFrame() override { g_calls.push_back(name + ".frame"); }
};

class AfterOnly : public Behaviour<AfterOnly> {
public:
    void OnAfterFrame() override { g_calls.push_back("after"); }
};

// Overrides nothing, so its hook set must be 0 and it belongs in no per-frame list.
class NoHooks : public Behaviour<NoHooks> {};

// Has its parent's hook without declaring one of its own.
class AfterAndGui : public Behaviour<AfterAndGui, AfterOnly> {
public:
    void OnGuiPass() override { g_calls.push_back("gui"); }
};

class FixedStepper : public Behaviour<FixedStepper> {
    void OnFixedStep() override {}  // private: cannot be seen from outside, so counted as had
};

// Hooks() gives a bit mask with one bit per per-frame hook. OnStart has no bit: FrameOnly
// overrides it too, yet its mask equals kHookFrame alone.
TEST(HookSet, ComesFromTheHooksAClassAndItsBasesDeclare) {
    EXPECT_EQ(FrameOnly().Hooks(), unsigned{kHookFrame});
    EXPECT_EQ(AfterOnly().Hooks(), unsigned{kHookAfterFrame});
    EXPECT_EQ(NoHooks().Hooks(), 0u);
    EXPECT_EQ(AfterAndGui().Hooks(), unsigned{kHookAfterFrame | kHookGuiPass});
    // Masked with & so that only the fixed-step bit is judged; the other bits are left open here.
    EXPECT_EQ(FixedStepper().Hooks() & kHookFixedStep, unsigned{kHookFixedStep});
}

class HookListTest : public testing::Test {
protected:
    HookListTest() { g_calls.clear(); }
    // The name is set after AddComponent returns. That is early enough because OnStart waits for
    // the next step; a start inside AddComponent would log ".start" with an empty name.
    FrameOnly* Add(SceneObject* o, const std::string& name) {
        auto* c = o->AddComponent<FrameOnly>();
        c->name = name;
        return c;
    }
    // Clears the log first, so the result holds just the calls of this one step and nothing from
    // setup or earlier frames.
    std::vector<std::string> Frame() {
        g_calls.clear();
        rt.step(0.01);
        return g_calls;
    }
    Runtime rt;
};

TEST_F(HookListTest, ALateComponentOnAnOlderObjectRunsInObjectOrderFromTheNextFrame) {
    SceneObject* a = rt.CreateObject("a");
    SceneObject* b = rt.CreateObject("b");
    Add(a, "a1");
    Add(b, "b1");
    // All pending starts run before the first OnFrame, rather than each component starting and
    // then running its own frame hook.
    EXPECT_EQ(Frame(), (std::vector<std::string>{"a1.start", "b1.start", "a1.frame", "b1.frame"}));
    Add(a, "a2");  // between frames, on the older object
    // a2 is the newest component but sits on the older object, so it goes between a1 and b1.
    // Appending it to the end of the list would give a1, b1, a2.
    EXPECT_EQ(Frame(), (std::vector<std::string>{"a2.start", "a1.frame", "a2.frame", "b1.frame"}));
}

// Adds one component from inside the frame pass, while the runtime is walking its list, then
// clears target so that later frames add nothing.
class Adder : public Behaviour<Adder> {
public:
    SceneObject* target = nullptr;
    void OnFrame() override {
        if (!target) return;
        target->AddComponent<FrameOnly>()->name = "late";
        target = nullptr;
    }
};

TEST_F(HookListTest, AComponentAddedDuringAFrameStartsInTheNext) {
    SceneObject* a = rt.CreateObject("a");
    SceneObject* b = rt.CreateObject("b");
    a->AddComponent<Adder>()->target = b;
    Add(b, "b1");
    // Adder sits on the older object and runs before b1, so "late" joins b while b's hooks are
    // still to come. It must still stay out of this pass.
    EXPECT_EQ(Frame(), (std::vector<std::string>{"b1.start", "b1.frame"}));
    EXPECT_EQ(Frame(), (std::vector<std::string>{"late.start", "b1.frame", "late.frame"}));
}

// Being enabled and being on an active object are separate conditions, and a component runs only
// when both hold. The start is used up once: after it, enabling or activating again brings back
// OnFrame without a second OnStart.
TEST_F(HookListTest, DisablingAndDeactivatingSkipAndAComponentStartsOnceItIsFirstEnabled) {
    SceneObject* a = rt.CreateObject("a");
    FrameOnly* c = Add(a, "c");
    c->enabled = false;
    EXPECT_TRUE(Frame().empty());
    EXPECT_TRUE(Frame().empty()) << "still waiting to start";
    c->enabled = true;
    EXPECT_EQ(Frame(), (std::vector<std::string>{"c.start", "c.frame"}));
    a->SetActive(false);
    EXPECT_TRUE(Frame().empty());
    a->SetActive(true);
    // The object is active again here, so the empty frame that follows is due to the component's
    // own flag alone.
    c->enabled = false;
    EXPECT_TRUE(Frame().empty());
    c->enabled = true;
    EXPECT_EQ(Frame(), (std::vector<std::string>{"c.frame"})) << "started once only";
}

TEST_F(HookListTest, DestroyedComponentsLeaveEveryListAndTheirHooksStopAfterTheirFrame) {
    SceneObject* a = rt.CreateObject("a");
    SceneObject* b = rt.CreateObject("b");
    Add(a, "a");
    a->AddComponent<AfterAndGui>();
    Add(b, "b");
    // AfterAndGui logs "after" through the hook it inherits and has no start entry, since neither
    // it nor its parent overrides OnStart.
    EXPECT_EQ(Frame(), (std::vector<std::string>{"a.start", "b.start", "a.frame", "b.frame", "after", "gui"}));
    Destroy(a);
    EXPECT_EQ(Frame(), (std::vector<std::string>{"a.frame", "b.frame", "after", "gui"})) << "it leaves at the end of the frame";
    EXPECT_EQ(Frame(), (std::vector<std::string>{"b.frame"}));
    SceneObject* c = rt.CreateObject("c");  // a newer object than every one that left
    Add(c, "c");
    // b stayed listed while a's entries were removed, and c, on a newer object, is placed behind
    // it.
    EXPECT_EQ(Frame(), (std::vector<std::string>{"c.start", "b.frame", "c.frame"}));
}

TEST_F(HookListTest, AnObjectDestroyedBeforeItsFirstFrameRunsThatFrameAndThenLeaves) {
    SceneObject* a = rt.CreateObject("a");
    Add(a, "a");
    // Destroyed while its start is still pending. It must leave the waiting-to-start list as well
    // as the frame list, or the second frame would still reach it.
    Destroy(a);
    EXPECT_EQ(Frame(), (std::vector<std::string>{"a.start", "a.frame"})) << "objects leave at the end of the frame";
    EXPECT_TRUE(Frame().empty());
}

}  // namespace
}  // namespace kv
