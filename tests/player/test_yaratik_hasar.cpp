// The held tool: the tool table and its upkeep, the swing's ray from the screen centre, what a
// swing does to a tame and a hostile creature, and the place/remove buttons swinging.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/MeleeTarget.h"
#include "player/YaratikHasar.h"
#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"

namespace kv {
namespace {

using Silah = YaratikHasar::Silah;
constexpr double kFrame = 1.0 / 60.0;

// A creature standing in for the real one: health, hits and flights written down.
class TestCreature : public Behaviour<TestCreature>, public MeleeTarget {
public:
    int health = 100;
    std::vector<int> hits;
    std::vector<float> flights;
    int hops = 0;

    // Health is not held at zero: four hits of 30 take 100 down to -10, so callers test for health
    // above zero.
    void HasarAl(int damage) override {
        hits.push_back(damage);
        health -= damage;
    }
    void Zipla() override { ++hops; }
    void KacisBaslat(float seconds) override { flights.push_back(seconds); }
};

// Builds a scene with a main camera at the origin and a player holding the tool component. Nothing
// is stepped in SetUp, so a test can still change fields before the component's first frame, which
// puts the sword in hand.
class YaratikHasarTest : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::width = 1280, Screen::height = 720;
        SceneObject* camObject = rt.CreateObject("Main Camera");
        camObject->tag = "MainCamera";
        camObject->AddComponent<Camera>();  // at the origin, looking along +z
        camera = camObject->GetComponent<Camera>();
        Camera::main = camera;
        player = rt.CreateObject("player");
        player->tag = "Player";
        hasar = player->AddComponent<YaratikHasar>();
    }
    // The main camera is a static pointer to an object of this test's runtime, so it is cleared
    // before the runtime goes and the next test starts without a dangling one.
    void TearDown() override { Camera::main = nullptr; }

    // A unit box whose near face lies `distance` ahead of the camera along +z.
    SceneObject* BoxAhead(float distance, const std::string& tag) {
        SceneObject* o = rt.CreateObject("target");
        o->tag = tag;
        // The position is the box's centre, half a unit behind its near face: a distance of 4.5
        // puts the centre at z = 5.
        o->transform().SetPosition({0, 0, distance + 0.5f});
        o->AddComponent<BoxCollider>();
        return o;
    }
    // The creature belongs to its box, so the returned pointer is valid only until that object is
    // destroyed.
    TestCreature* CreatureAhead(float distance, const std::string& tag, int health) {
        TestCreature* c = BoxAhead(distance, tag)->AddComponent<TestCreature>();
        c->health = health;
        return c;
    }
    void Models() {
        hasar->kilic = rt.CreateObject("sword");
        hasar->kazma = rt.CreateObject("pickaxe");
        hasar->cekic = rt.CreateObject("hammer");
    }
    // Needs Models() first, since all three model pointers are followed without a check. The order
    // is sword, pickaxe, hammer, as in ToolCase.
    std::vector<bool> Shown() const {
        return {hasar->kilic->activeSelf(), hasar->kazma->activeSelf(), hasar->cekic->activeSelf()};
    }

    Runtime rt;
    // Declared after the runtime it refers to, so it is destroyed before it.
    PhysicsWorld physics{rt};
    Camera* camera = nullptr;
    SceneObject* player = nullptr;
    YaratikHasar* hasar = nullptr;
};

// ---- tool table and upkeep ------------------------------------------------------------------

struct ToolCase {
    Silah silah;
    int damage;
    std::vector<bool> shown;  // sword, pickaxe, hammer
};

TEST_F(YaratikHasarTest, EachToolSetsItsDamageAndShowsOnlyItsModelFromTheNextFrame) {
    Models();
    // The first frame puts the sword in hand and would overwrite a tool chosen earlier, so it has
    // to pass before the table is walked.
    rt.step(kFrame);
    // The hammer comes twice, once after the pickaxe and once after the sword, so hiding the
    // previous model is checked for both.
    const std::vector<ToolCase> cases = {
        {Silah::kazma, 20, {false, true, false}},
        {Silah::cekic, 15, {false, false, true}},
        {Silah::kilic, 30, {true, false, false}},
        {Silah::cekic, 15, {false, false, true}},
    };
    for (const ToolCase& c : cases) {
        hasar->elde = c.silah;  // as the hotbar writes it
        rt.step(kFrame);
        EXPECT_EQ(hasar->atakgücü, c.damage) << static_cast<int>(c.silah);
        EXPECT_EQ(Shown(), c.shown) << static_cast<int>(c.silah);
    }
}

TEST_F(YaratikHasarTest, TheSwordIsInHandAtStartWhateverWasSetBefore) {
    Models();
    // Tool, damage and model are all set wrong before the first frame, so each expectation below
    // shows a value the start has written.
    hasar->elde = Silah::cekic;
    hasar->atakgücü = 0;
    hasar->kilic->SetActive(false);
    rt.step(kFrame);
    EXPECT_EQ(hasar->elde, Silah::kilic);
    EXPECT_EQ(hasar->atakgücü, 30);
    EXPECT_EQ(Shown(), (std::vector<bool>{true, false, false}));
}

TEST_F(YaratikHasarTest, AValueOutsideTheTableChangesNothing) {
    Models();
    rt.step(kFrame);
    // Leaves the sword of the start for the pickaxe, so a bad value that fell back to the sword
    // would show up as damage 30 instead of 20.
    hasar->SilahDegistir(1);
    rt.step(kFrame);
    for (int bad : {3, -1, 28}) {
        hasar->SilahDegistir(bad);
        rt.step(kFrame);
        // The bad value itself is kept in the field; only the damage and the models stay with the
        // last valid tool.
        EXPECT_EQ(static_cast<int>(hasar->elde), bad);
        EXPECT_EQ(hasar->atakgücü, 20) << bad;
        EXPECT_EQ(Shown(), (std::vector<bool>{false, true, false})) << bad;
    }
}

TEST_F(YaratikHasarTest, TheNamedOperationsPickTheirToolAndMissingModelsAreSkipped) {
    rt.step(kFrame);  // no models set: the damage still follows
    const std::vector<std::pair<std::string, int>> ops = {
        {"SilahDegistirCekic", 15}, {"SilahDegistirKazma", 20}, {"SilahDegistirKilic", 30}};
    for (const auto& [op, damage] : ops) {
        ASSERT_TRUE(hasar->InvokeOperation(op)) << op;
        rt.step(kFrame);
        EXPECT_EQ(hasar->atakgücü, damage) << op;
    }
    EXPECT_TRUE(hasar->HasOperation("Dal"));
    EXPECT_TRUE(hasar->HasOperation("AtakYe"));
}

// ---- the swing's ray ------------------------------------------------------------------------

TEST_F(YaratikHasarTest, TheSwingReachesFiveUnits) {
    struct Case {
        float distance;
        bool hit;
    };
    // The distances lie on both sides of the reach of five: a near face at 4.5 is met, one at 5.5
    // is not. The third is a box close in front of the camera.
    for (const Case& c : {Case{4.5f, true}, Case{5.5f, false}, Case{0.5f, true}}) {
        SceneObject* box = BoxAhead(c.distance, "Taggy");
        rt.step(kFrame);
        hasar->Dal();
        EXPECT_EQ(hasar->sonVurulan.Get(), c.hit ? box : nullptr) << c.distance;
        EXPECT_EQ(hasar->sonVurulanEtiket, c.hit ? "Taggy" : "") << c.distance;
        // The old box has to be gone before the next case, or it would stand in the way: the one
        // at 4.5 would be hit in place of the one at 5.5.
        Destroy(box);
        rt.step(kFrame);
    }
}

TEST_F(YaratikHasarTest, AimedAtTheEmptySkyTheSwingMeetsNothingAndForgetsTheLastHit) {
    SceneObject* box = BoxAhead(2, "Evcil");
    TestCreature* creature = box->AddComponent<TestCreature>();
    rt.step(kFrame);
    hasar->Dal();
    ASSERT_EQ(hasar->sonVurulan.Get(), box);
    // No frame runs between the turn and the swing, so the ray has to use the camera's direction
    // at the moment of the call.
    camera->transform().SetEulerAngles({-90, 0, 0});  // straight up
    hasar->Dal();
    EXPECT_EQ(hasar->sonVurulan.Get(), nullptr);
    EXPECT_EQ(hasar->sonVurulanEtiket, "");
    EXPECT_EQ(creature->hits.size(), 1u);
    EXPECT_EQ(hasar->hedef.Get(), box);  // the last creature hit stays the target
    // A swing that meets nothing is counted as well: one hit and one miss make two.
    EXPECT_EQ(hasar->vurusSayisi, 2);
}

TEST_F(YaratikHasarTest, TheRayFollowsTheMainCameraThroughTheScreenCentre) {
    // The camera turned to look along +x from elsewhere; the box straight ahead of the old
    // view is now beside it.
    SceneObject* ahead = BoxAhead(3, "ahead");
    SceneObject* side = rt.CreateObject("side");
    side->tag = "side";
    // With the camera at x = 10 looking along +x, the unit box around x = 14.5 has its near face
    // at 14, four units away and within reach. Its y and z match the camera's, so the ray meets
    // the middle of the face.
    side->transform().SetPosition({14.5f, 2, -7});
    side->AddComponent<BoxCollider>();
    camera->transform().SetPosition({10, 2, -7});
    camera->transform().SetEulerAngles({0, 90, 0});
    rt.step(kFrame);
    hasar->Dal();
    EXPECT_EQ(hasar->sonVurulan.Get(), side);
    Screen::width = 1281, Screen::height = 721;  // odd sizes: the centre pixel is whole
    hasar->Dal();
    EXPECT_EQ(hasar->sonVurulan.Get(), side);
    EXPECT_NE(hasar->sonVurulan.Get(), ahead);
}

TEST_F(YaratikHasarTest, WithoutAMainCameraTheSwingLogsAndDoesNothing) {
    BoxAhead(2, "Evcil")->AddComponent<TestCreature>();
    rt.step(kFrame);
    Camera::main = nullptr;
    // Capturing starts right before the swing, so warnings from the set-up are not counted.
    LogCapture log;
    hasar->Dal();
    EXPECT_EQ(hasar->sonVurulan.Get(), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
}

// ---- what a swing does to creatures ---------------------------------------------------------

TEST_F(YaratikHasarTest, ATameCreatureTakesTheDamageFleesSixSecondsAndHops) {
    TestCreature* c = CreatureAhead(3, "Evcil", 100);
    rt.step(kFrame);
    hasar->Dal();
    // No tool was chosen, so the damage is the 30 of the sword the first frame puts in hand.
    EXPECT_EQ(c->hits, std::vector<int>{30});
    EXPECT_EQ(c->flights, std::vector<float>{6});
    EXPECT_EQ(c->hops, 1);
    EXPECT_EQ(hasar->hedef.Get(), &c->Object());
}

TEST_F(YaratikHasarTest, AHostileCreatureTakesTheDamageAndHopsWithoutFleeing) {
    TestCreature* c = CreatureAhead(3, "Saldirgan", 150);
    hasar->elde = Silah::kazma;
    rt.step(kFrame);  // start: the sword
    // The choice made before the first frame was replaced by the sword, so it is made again. The
    // hit of 20 rather than 30 shows that this one held.
    hasar->elde = Silah::kazma;
    rt.step(kFrame);
    hasar->Dal();
    EXPECT_EQ(c->hits, std::vector<int>{20});
    EXPECT_TRUE(c->flights.empty());
    EXPECT_EQ(c->hops, 1);
    EXPECT_EQ(hasar->hedef.Get(), &c->Object());
}

TEST_F(YaratikHasarTest, OtherTagsAndObjectsWithoutACreatureAreOnlyRecorded) {
    struct Case {
        std::string tag;
        bool creature;
    };
    // A target needs both a creature tag and a creature component: the first two rows lack the
    // tag, the last two the component. In all four the swing still records the object it met.
    for (const Case& k : {Case{"Untagged", true}, Case{"Player", true}, Case{"Evcil", false}, Case{"Saldirgan", false}}) {
        SceneObject* box = BoxAhead(2, k.tag);
        TestCreature* c = k.creature ? box->AddComponent<TestCreature>() : nullptr;
        rt.step(kFrame);
        hasar->Dal();
        EXPECT_EQ(hasar->sonVurulan.Get(), box) << k.tag;
        EXPECT_EQ(hasar->hedef.Get(), nullptr) << k.tag;
        if (c) {
            EXPECT_TRUE(c->hits.empty()) << k.tag;
        }
        // The next box takes the same place, so this one must be gone before the ray is cast
        // again.
        Destroy(box);
        rt.step(kFrame);
    }
}

TEST_F(YaratikHasarTest, HitsToKillDependOnToolAndCreature) {
    struct Case {
        Silah silah;
        const char* tag;
        int health;
        int hitsToKill;
    };
    // The expected count is health divided by damage, rounded up: 100 / 15 is 6.67 and gives 7,
    // 150 / 20 is 7.5 and gives 8, while 150 / 30 is exactly 5.
    const std::vector<Case> cases = {
        {Silah::kilic, "Evcil", 100, 4},      {Silah::kazma, "Evcil", 100, 5},
        {Silah::cekic, "Evcil", 100, 7},      {Silah::kilic, "Saldirgan", 150, 5},
        {Silah::kazma, "Saldirgan", 150, 8},  {Silah::cekic, "Saldirgan", 150, 10},
    };
    rt.step(kFrame);
    for (const Case& k : cases) {
        TestCreature* c = CreatureAhead(2, k.tag, k.health);
        hasar->elde = k.silah;
        // The damage follows the chosen tool only on the next frame; swinging before it would
        // still use the previous row's damage.
        rt.step(kFrame);
        int swings = 0;
        // The limit of 50 ends the loop when no damage lands, so the count below fails instead of
        // the test hanging.
        while (c->health > 0 && swings < 50) {
            hasar->Dal();
            ++swings;
        }
        EXPECT_EQ(swings, k.hitsToKill) << k.tag << " " << static_cast<int>(k.silah);
        Destroy(&c->Object());
        rt.step(kFrame);
    }
}

TEST_F(YaratikHasarTest, FeedbackWithoutATargetOrOnADestroyedOneDoesNothing) {
    hasar->AtakYe();  // no target yet
    TestCreature* c = CreatureAhead(2, "Saldirgan", 150);
    rt.step(kFrame);
    hasar->Dal();
    // Makes sure the swing really reached the creature, so the empty target further down comes
    // from the destruction and not from a miss.
    ASSERT_EQ(c->hops, 1);
    Destroy(&c->Object());
    rt.step(kFrame);
    // The test never clears the target itself: the reference reads as null once its object is
    // destroyed.
    EXPECT_EQ(hasar->hedef.Get(), nullptr);
    hasar->AtakYe();
    EXPECT_TRUE(hasar->InvokeOperation("AtakYe"));
}

}  // namespace
}  // namespace kv
