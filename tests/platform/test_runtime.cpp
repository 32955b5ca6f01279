// Frame order, routines, delayed calls, cloning, destruction and scene loading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Runtime.h"

namespace kv {
namespace {

// Filled by Recorder and Linked below. Tests clear it between steps so that each comparison covers
// one stretch of time.
std::vector<std::string> g_events;

// Logs every hook it receives. During frame 1 it also starts two endless routines and a delayed
// call, so one component shows where routines and calls fall among the hooks.
class Recorder : public Behaviour<Recorder> {
public:
    std::string label = "r";
    int value = 0;

    void OnCreate() override { g_events.push_back(label + ".create"); }
    void OnStart() override { g_events.push_back(label + ".start"); }
    void OnFixedStep() override { g_events.push_back(label + ".fixed"); }
    void OnFrame() override {
        g_events.push_back(label + ".frame");
        // frameCount is already 1 inside the first step. Without this condition every frame would
        // start another pair of routines.
        if (Time::frameCount == 1) {
            StartRoutine(NextFrameLoop());
            StartRoutine(EndOfFrameLoop());
            // A delay of 0 does not call Ping on the spot: it runs later in the same frame, after
            // OnFrame and before OnAfterFrame.
            CallLater("Ping", 0);
        }
    }
    void OnAfterFrame() override { g_events.push_back(label + ".after"); }
    void OnGuiPass() override { g_events.push_back(label + ".gui"); }
    void OnDestroyed() override { g_events.push_back(label + ".destroyed"); }
    void OnQuit() override { g_events.push_back(label + ".quit"); }

    void Ping() { g_events.push_back(label + ".ping"); }
    // CallLater finds its target by name, so a method can be called that way only if it is
    // registered here.
    static void RegisterOperations(Operations<Recorder>& ops) { ops.Add("Ping", &Recorder::Ping); }

    // The event is logged before the wait, so there is one entry when the routine starts and one
    // each time it is resumed.
    Routine NextFrameLoop() {
        for (;;) {
            g_events.push_back(label + ".next");
            co_await NextFrame{};
        }
    }
    Routine EndOfFrameLoop() {
        for (;;) {
            g_events.push_back(label + ".eof");
            co_await EndOfFrame{};
        }
    }
};

class RuntimeTest : public testing::Test {
protected:
    void SetUp() override { g_events.clear(); }
    Runtime rt;
};

TEST_F(RuntimeTest, HooksAndRoutinesRunInFrameOrder) {
    auto* obj = rt.CreateObject("a");
    obj->AddComponent<Recorder>();
    // OnCreate runs inside AddComponent, before the caller can set any field, so it always logs
    // the default label "r".
    EXPECT_EQ(g_events, (std::vector<std::string>{"r.create"}));
    g_events.clear();

    rt.step(0.02);  // frame 1: one fixed step; routines start inside OnFrame
    // The first "r.next" and "r.eof" come from StartRoutine running each routine to its first
    // wait. The second "r.eof" is the resume at the end of this same frame, while "r.next" has to
    // wait for frame 2.
    EXPECT_EQ(g_events, (std::vector<std::string>{"r.start", "r.fixed", "r.frame", "r.next", "r.eof",
                                                  "r.ping", "r.after", "r.gui", "r.eof"}));
    g_events.clear();

    rt.step(0.01);  // frame 2: no fixed step is due yet
    // "r.next" now comes after "r.frame", because waiting routines resume once the OnFrame hooks
    // are done. Ping was a single call and does not return.
    EXPECT_EQ(g_events, (std::vector<std::string>{"r.frame", "r.next", "r.after", "r.gui", "r.eof"}));
    g_events.clear();

    rt.step(0.05);  // frame 3: 0.01 left over + 0.05 = three fixed steps
    EXPECT_EQ(g_events, (std::vector<std::string>{"r.fixed", "r.fixed", "r.fixed", "r.frame", "r.next",
                                                  "r.after", "r.gui", "r.eof"}));
    g_events.clear();

    rt.Destroy(obj);
    EXPECT_EQ(rt.Find("a"), nullptr) << "a destroyed object is no longer found";
    rt.step(0.02);
    // Hooks still run in the frame of the Destroy; it leaves at the end of that frame.
    EXPECT_EQ(g_events.back(), "r.destroyed");
    EXPECT_EQ(rt.ObjectCount(), 0u);
    EXPECT_EQ(rt.RoutineCount(), 0u) << "routines end with their object";
    g_events.clear();
    rt.step(0.02);
    EXPECT_TRUE(g_events.empty());
}

TEST_F(RuntimeTest, DisabledComponentSkipsPerFrameHooksAndInactiveObjectsSkipEverything) {
    auto* a = rt.CreateObject("a");
    auto* ra = a->AddComponent<Recorder>();
    ra->label = "a";
    auto* b = rt.CreateObject("b");
    b->AddComponent<Recorder>()->label = "b";
    // Set after AddComponent, so b has already been created; what is held back is its start and
    // its per-frame hooks.
    b->SetActive(false);
    ra->enabled = false;
    g_events.clear();
    rt.step(0.01);
    EXPECT_TRUE(g_events.empty());
    ra->enabled = true;
    rt.step(0.01);
    // The start was put off, not lost, while the component was disabled.
    EXPECT_EQ(g_events.front(), "a.start");
    EXPECT_EQ(rt.Find("b"), nullptr) << "inactive objects are not found";
}

class Waiter : public Behaviour<Waiter> {
public:
    // Both start at -1, which no clock reaches, so a negative value means the wait has not ended.
    double gameResumedAt = -1, realResumedAt = -1;
    Routine WaitGame(double s) {
        co_await Seconds{s};
        gameResumedAt = Time::gameTime;
    }
    Routine WaitReal(double s) {
        co_await RealSeconds{s};
        realResumedAt = Time::realTime;
    }
};

TEST_F(RuntimeTest, GameTimeWaitsFollowTimeScaleAndRealTimeWaitsDoNot) {
    auto* w = rt.CreateObject("w")->AddComponent<Waiter>();
    Time::timeScale = 0.5;
    w->StartRoutine(w->WaitGame(1.0));
    w->StartRoutine(w->WaitReal(1.0));
    // At a scale of 0.5 each 0.1 s step adds 0.05 s of game time. After ten steps the real wait is
    // over and the game wait is only half done.
    for (int i = 0; i < 10; ++i) rt.step(0.1);  // 1 s real, 0.5 s game
    EXPECT_LT(w->gameResumedAt, 0);
    EXPECT_NEAR(w->realResumedAt, 1.0, 1e-9);
    // Nineteen steps in all make 0.95 s of game time, just short of the wait.
    for (int i = 0; i < 9; ++i) rt.step(0.1);
    EXPECT_LT(w->gameResumedAt, 0);
    rt.step(0.1);  // game time reaches 1.0 after 2 s of real time
    EXPECT_NEAR(w->gameResumedAt, 1.0, 1e-9);
    EXPECT_NEAR(Time::realTime, 2.0, 1e-9);
}

// Counts its two activities separately: calls goes up through the named operation, steps through
// the routine.
class Counter : public Behaviour<Counter> {
public:
    int calls = 0;
    int steps = 0;
    void Tick() { ++calls; }
    static void RegisterOperations(Operations<Counter>& ops) { ops.Add("Tick", &Counter::Tick); }
    Routine CountFrames() {
        for (;;) {
            ++steps;
            co_await NextFrame{};
        }
    }
};

TEST_F(RuntimeTest, DelayedCallsRunWhenDueAndCanBeCancelled) {
    auto* obj = rt.CreateObject("c");
    auto* c = obj->AddComponent<Counter>();
    c->CallLater("Tick", 0.25);
    // 0.2 s is short of the 0.25 s delay. The next step brings the total to 0.3 s, so the call
    // runs in the first frame at or past its due time.
    rt.step(0.2);
    EXPECT_EQ(c->calls, 0);
    EXPECT_TRUE(c->IsCallLaterPending("Tick"));
    rt.step(0.1);
    EXPECT_EQ(c->calls, 1);
    EXPECT_FALSE(c->IsCallLaterPending("Tick"));

    c->CallLater("Tick", 0.1);
    c->CancelCallLater("Tick");
    // Far longer than the 0.1 s delay, so an uncancelled call would have run by now.
    rt.step(0.5);
    EXPECT_EQ(c->calls, 1);

    c->CallLater("Tick", 0.1);
    rt.Destroy(obj);
    // The component is gone along with its object after this step, so c must not be used again and
    // the check goes through the runtime instead.
    rt.step(0.5);  // owner gone: the call is dropped with it, no crash
    EXPECT_EQ(rt.ObjectCount(), 0u);
}

TEST_F(RuntimeTest, UnknownDelayedCallIsLoggedAsError) {
    // Capturing begins before the call because the name is looked up when CallLater is made, not
    // when the delay runs out.
    LogCapture log;
    auto* c = rt.CreateObject("c")->AddComponent<Counter>();
    c->CallLater("Nope", 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "CallLater: Counter has no operation named \"Nope\""));
    // A refused call leaves nothing queued, so the error is not repeated when it would have been
    // due.
    EXPECT_FALSE(c->IsCallLaterPending("Nope"));
}

TEST_F(RuntimeTest, StopRoutineAndStopAllRoutines) {
    auto* c = rt.CreateObject("c")->AddComponent<Counter>();
    // The id picks out this one routine, which lets it be stopped without touching others on the
    // same component.
    RoutineId id = c->StartRoutine(c->CountFrames());
    EXPECT_EQ(c->steps, 1) << "starting runs to the first wait";
    rt.step(0.01);
    EXPECT_EQ(c->steps, 2);
    c->StopRoutine(id);
    rt.step(0.01);
    EXPECT_EQ(c->steps, 2);
    c->StartRoutine(c->CountFrames());
    c->StartRoutine(c->CountFrames());
    // 2 so far, plus one for each of the two new routines running to its first wait. Copies of the
    // same routine are independent.
    EXPECT_EQ(c->steps, 4);
    c->StopAllRoutines();
    rt.step(0.01);
    EXPECT_EQ(c->steps, 4);
    // Stopped routines are removed from the runtime and not just passed over.
    EXPECT_EQ(rt.RoutineCount(), 0u);
}

// Has one field of each kind that copying must handle: a plain value, a container and a pointer to
// another object. OnCreate logs health, which shows whether the fields were already copied when it
// ran.
class Linked : public Behaviour<Linked> {
public:
    int health = 10;
    std::vector<int> list{1, 2};
    SceneObject* target = nullptr;
    void OnCreate() override {
        g_events.push_back(Object().name + ".create(" + std::to_string(health) + ")");
    }
};

TEST_F(RuntimeTest, CloneCopiesFieldsAndChildrenAndCreatesDuringTheCopy) {
    SceneObject* other = rt.CreateObject("other");
    SceneObject* tmpl = rt.CreateTemplate("Cow");
    tmpl->tag = "Evcil";
    tmpl->SetLayer(5);
    auto* l = tmpl->AddComponent<Linked>();
    l->health = 42;
    l->list.push_back(3);
    l->target = other;
    // Disabled on purpose: the copy must take over this flag, and its OnCreate must run all the
    // same.
    l->enabled = false;
    SceneObject* head = rt.CreateTemplate("Head");
    head->AddComponent<Linked>()->health = 7;
    head->transform().SetParent(&tmpl->transform());
    head->transform().SetLocalPosition({0, 1, 0});
    EXPECT_TRUE(g_events.empty()) << "templates are never created";
    EXPECT_EQ(rt.Find("Cow"), nullptr) << "templates are not in the scene";

    SceneObject* copy = rt.Clone(*tmpl, {5, 0, 0}, Transform::FromEuler({0, 90, 0}));
    // 42 and 7 instead of the default 10 show that fields are copied before OnCreate runs. The
    // parent comes before its child, and only the root's name gains "(Clone)".
    EXPECT_EQ(g_events, (std::vector<std::string>{"Cow(Clone).create(42)", "Head.create(7)"}));
    EXPECT_EQ(copy->name, "Cow(Clone)");
    EXPECT_EQ(copy->tag, "Evcil");
    EXPECT_EQ(copy->layer(), 5);
    auto* lc = copy->GetComponent<Linked>();
    ASSERT_NE(lc, l);
    EXPECT_EQ(lc->list, (std::vector<int>{1, 2, 3}));
    // The target lies outside the copied tree, so the copy points at the same object and no second
    // one is made.
    EXPECT_EQ(lc->target, other);
    EXPECT_FALSE(lc->enabled);
    ASSERT_EQ(copy->transform().ChildCount(), 1u);
    SceneObject& childCopy = copy->transform().Child(0)->Object();
    EXPECT_EQ(childCopy.name, "Head");
    // The child's offset (0,1,0) lies along the axis of the 90 degree turn and is not moved by it,
    // so the world position is (5,0,0) + (0,1,0) = (5,1,0).
    glm::vec3 p = childCopy.transform().position();
    EXPECT_NEAR(p.x, 5, 1e-5);
    EXPECT_NEAR(p.y, 1, 1e-5);
    // The search includes the object it starts from: the root's component and the child's make
    // two. Searching upwards works the same way, so the child finds its own component first.
    EXPECT_EQ(copy->GetComponentsInChildren<Linked>().size(), 2u);
    EXPECT_EQ(childCopy.GetComponentInParent<Linked>(), childCopy.GetComponent<Linked>());
    EXPECT_EQ(rt.FindWithTag("Evcil"), copy);
    // The template carries the same tag but is not in the scene, so only the copy is counted.
    EXPECT_EQ(rt.FindAllWithTag("Evcil").size(), 1u);

    rt.Destroy(copy);  // takes the child with it
    rt.step(0.01);
    // Only "other" is left. Templates do not count as scene objects.
    EXPECT_EQ(rt.ObjectCount(), 1u);
}

// The child joins after Destroy was called on the parent, so the set of objects to remove must
// take in children attached up to the end of the frame, not only those present at the call.
TEST_F(RuntimeTest, ChildAttachedAfterDestroyLeavesWithItsParent) {
    SceneObject* parent = rt.CreateObject("parent");
    rt.Destroy(parent);
    SceneObject* late = rt.CreateObject("late");
    late->transform().SetParent(&parent->transform());
    rt.step(0.01);
    EXPECT_EQ(rt.ObjectCount(), 0u);
}

// A raw pointer would dangle once the frame ends; the reference turns null instead. Destroy alone
// does not change it, because the object still runs its last frame.
TEST_F(RuntimeTest, ObjectRefTurnsNullWhenTheObjectIsGone) {
    SceneObject* obj = rt.CreateObject("x");
    ObjectRef ref(obj);
    EXPECT_EQ(ref.Get(), obj);
    rt.Destroy(obj);
    EXPECT_EQ(ref.Get(), obj) << "still there until the end of the frame";
    rt.step(0.01);
    EXPECT_EQ(ref.Get(), nullptr);
}

// An ordinary static outside the runtime's control, used to show that changing scenes does not
// reset such state.
struct SceneStatics {
    static inline int counter = 0;
};

class SceneProbe : public Behaviour<SceneProbe> {
public:
    SceneObject* sibling = nullptr;
    bool siblingSeenAtCreate = false;
    void OnCreate() override {
        ++SceneStatics::counter;
        // The lookup is made once, at creation, so it depends on whether the sibling had been
        // added by then.
        siblingSeenAtCreate = Object().GetComponent<Counter>() != nullptr;
    }
};

TEST_F(RuntimeTest, SceneLoadsAtEndOfFrameKeepsStaticsAndKeptObjects) {
    // Scenes are numbered in the order they are registered: A gets build index 0 and B gets 1.
    rt.RegisterScene("A", [](Runtime& r) {
        SceneObject* o = r.CreateObject("inA");
        o->AddComponent<SceneProbe>();
        o->AddComponent<Counter>();  // added after the probe, still there when it is created
    });
    rt.RegisterScene("B", [](Runtime& r) { r.CreateObject("inB"); });
    SceneStatics::counter = 0;
    // Loads at once, without a frame. OnCreate is held back until the scene's function has
    // finished, unlike a plain AddComponent, which is why the probe can see the Counter added
    // after it.
    rt.LoadSceneNow(0);
    ASSERT_NE(rt.Find("inA"), nullptr);
    EXPECT_TRUE(rt.Find("inA")->GetComponent<SceneProbe>()->siblingSeenAtCreate);
    SceneObject* keeper = rt.CreateObject("keeper");
    rt.KeepAcrossScenes(keeper);

    rt.LoadScene("B");
    EXPECT_EQ(rt.ActiveSceneName(), "A") << "the load waits for the end of the frame";
    rt.step(0.01);
    EXPECT_EQ(rt.ActiveSceneIndex(), 1);
    EXPECT_EQ(rt.Find("inA"), nullptr);
    EXPECT_NE(rt.Find("inB"), nullptr);
    // The same pointer is found again: the kept object survives the change itself and is not
    // rebuilt.
    EXPECT_EQ(rt.Find("keeper"), keeper);
    // One probe was created, in scene A. Loading B neither reset the count nor created another.
    EXPECT_EQ(SceneStatics::counter, 1);

    LogCapture log;
    rt.LoadScene(7);
    rt.LoadScene("Nowhere");
    // Neither bad request may leave a load pending, so the active scene is unchanged after a full
    // frame.
    rt.step(0.01);
    EXPECT_EQ(rt.ActiveSceneIndex(), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "LoadScene: there is no scene with build index 7 (the build list has 2)"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "LoadScene: there is no scene named \"Nowhere\" in the build list"));
}

TEST_F(RuntimeTest, QuitRunsOnQuitOnEveryComponentOnce) {
    auto* r = rt.CreateObject("a")->AddComponent<Recorder>();
    // Being disabled stops the per-frame hooks but must not stop OnQuit.
    r->enabled = false;
    g_events.clear();
    rt.Quit();
    rt.step(0.01);
    EXPECT_TRUE(rt.HasQuit());
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "r.quit"), 1);
    // Quitting again after the runtime has quit has no further effect, so OnQuit can do one-time
    // work such as saving.
    rt.Quit();
    rt.step(0.01);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "r.quit"), 1);
}

// The frame limit ends the run by quitting: the test never calls Quit, yet "r.quit" is the last
// event.
TEST_F(RuntimeTest, RunStopsAfterTheGivenFrames) {
    rt.CreateObject("a")->AddComponent<Recorder>();
    g_events.clear();
    rt.Run(3);
    EXPECT_EQ(Time::frameCount, 3);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "r.frame"), 3);
    EXPECT_EQ(g_events.back(), "r.quit");
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// Headless runs: each frame is 1/60 s of game and real time, however long it takes to compute.
TEST(FixedStepClock, SixHundredFramesAreTenSeconds) {
    // The runtime takes ownership of the clock. Run then depends on no real waiting: 600 x 1/60 s
    // = 10 s on both time counters.
    Runtime rt(std::make_unique<FixedStepClock>(1.0 / 60));
    rt.Run(600);
    EXPECT_EQ(Time::frameCount, 600);
    EXPECT_NEAR(Time::gameTime, 10.0, 1e-9);
    EXPECT_NEAR(Time::realTime, 10.0, 1e-9);
    EXPECT_NEAR(Time::frameTime, 1.0 / 60, 1e-12);
    EXPECT_NEAR(Time::realFrameTime, 1.0 / 60, 1e-12);
}

TEST(FixedStepClock, TheFrameRateTargetDoesNotMakeItWait) {
    Runtime rt(std::make_unique<FixedStepClock>(1.0 / 60));
    Time::targetFrameRate = 30;  // would sleep 1/30 s a frame on the wall clock
    // With the wall clock, three frames at a target of 30 would take 0.1 s; here realTime must be
    // 3 x 1/60 = 0.05 s.
    rt.Run(3);
    EXPECT_NEAR(Time::realTime, 3.0 / 60, 1e-12);
    // Time is static, so the target is cleared here instead of being left at 30 when the test
    // ends.
    Time::targetFrameRate = -1;
}

}  // namespace
}  // namespace kv
