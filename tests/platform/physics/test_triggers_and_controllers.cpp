/*
 * Exercises trigger events and character controller movement against a live physics world, with a
 * fresh scene of boxes and capsules for each test. Two ways of moving are mixed on purpose: Move
 * is blocked by solid colliders and its position, flags and grounded state are read straight after
 * the call, while SetPosition places the controller without a sweep. Trigger entries are read
 * after rt.step, so a test that counts them must step once per position it wants noticed. The
 * layer collision matrix is static state shared between tests, so the fixture resets it around
 * each one.
 */
#include <gtest/gtest.h>

#include <random>

#include "platform/PhysicsLayers.h"
#include "platform/Runtime.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"

namespace kv {
namespace {

// Keeps one entry per event, repeats included, so the vector's size counts how often an entry was
// raised. The pointers are not owned and are good only while the colliders they name exist.
class TriggerProbe : public Behaviour<TriggerProbe> {
public:
    std::vector<Collider*> entered;
    void OnTriggerEntered(Collider& other) override { entered.push_back(&other); }
};

class ControllerScene : public ::testing::Test {
protected:
    // Resetting on both sides protects these tests from a matrix changed earlier in the process,
    // and later tests from the pairs switched off here.
    ControllerScene() { PhysicsLayers::Reset(); }
    ~ControllerScene() override { PhysicsLayers::Reset(); }

    // The size is the full edge length, so a box 1 wide at x 3 spans 2.5 to 3.5. With trigger set
    // it reports overlaps and blocks nothing.
    SceneObject* Box(glm::vec3 at, glm::vec3 size, bool trigger = false) {
        SceneObject* o = rt.CreateObject(trigger ? "creature" : "wall");
        o->transform().SetPosition(at);
        auto* b = o->AddComponent<BoxCollider>();
        b->size = size;
        b->isTrigger = trigger;
        return o;
    }
    // The position is the capsule's centre: standing on a floor whose top is at y 0 puts it at
    // about y 1.
    CharacterController* Controller(glm::vec3 at) {
        SceneObject* o = rt.CreateObject("player");
        o->tag = "Player";
        o->transform().SetPosition(at);
        return o->AddComponent<CharacterController>();
    }

    Runtime rt;
    // Declared after rt because it is built from it; members are destroyed in reverse, so the
    // world goes before its runtime.
    PhysicsWorld physics{rt};
};

TEST_F(ControllerScene, ACreatureTriggerReportsAnEnteringControllerOnceOnBothSides) {
    SceneObject* creature = Box({5, 1, 0}, {1, 1, 1.6f}, true);
    auto* creatureProbe = creature->AddComponent<TriggerProbe>();
    CharacterController* cc = Controller({0, 1, 0});
    auto* playerProbe = cc->Object().AddComponent<TriggerProbe>();
    rt.step(0.02);
    // With half a width of 0.5 and a capsule radius of 0.5, the two overlap while x lies between 4
    // and 6. About eight of these steps fall in that span, yet each side must log a single entry.
    for (int i = 0; i < 40; ++i) {
        cc->Move({0.25f, 0, 0});  // through the trigger and out again: triggers never block
        rt.step(0.02);
    }
    EXPECT_GT(cc->transform().position().x, 9);
    ASSERT_EQ(creatureProbe->entered.size(), 1u);
    EXPECT_EQ(creatureProbe->entered[0], cc);
    EXPECT_EQ(creatureProbe->entered[0]->Object().tag, "Player");
    ASSERT_EQ(playerProbe->entered.size(), 1u);
    EXPECT_EQ(playerProbe->entered[0], creature->GetComponent<BoxCollider>());
}

TEST_F(ControllerScene, StayingInsideRaisesNothingMoreAndLeavingAndComingBackRaisesAgain) {
    SceneObject* creature = Box({0, 1, 0}, {2, 2, 2}, true);
    auto* probe = creature->AddComponent<TriggerProbe>();
    CharacterController* cc = Controller({0, 1, 0});
    for (int i = 0; i < 5; ++i) rt.step(0.02);
    EXPECT_EQ(probe->entered.size(), 1u);
    cc->transform().SetPosition({10, 1, 0});
    // This step lets the world see the pair apart. Without it the controller would be back inside
    // by the next step, with no separation observed between the two.
    rt.step(0.02);
    cc->transform().SetPosition({0, 1, 0});
    rt.step(0.02);
    EXPECT_EQ(probe->entered.size(), 2u);
}

// Triggers leave out the contact test of a capsule plainly apart from their box; the reference
// runs it every time. A controller placed just in and just out of touch with a turned trigger box
// raises the same events both ways.
TEST_F(ControllerScene, ATriggerBoxMeetsANearbyControllerWhenTheReferenceSaysSo) {
    std::mt19937 rng(9);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    SceneObject* creature = Box({0, 1, 0}, {1.2f, 0.8f, 2}, true);
    creature->transform().SetLocalEulerAngles({0, 40, 10});
    auto* probe = creature->AddComponent<TriggerProbe>();
    CharacterController* cc = Controller({20, 1, 0});
    cc->radius = 0.35f;
    int met = 0, apart = 0;
    for (int i = 0; i < 600; ++i) {
        // About as far from the box's centre as its surface, give or take the capsule's radius.
        const glm::vec3 dir = glm::normalize(glm::vec3(uniform(-1, 1), uniform(-0.5f, 0.5f), uniform(-1, 1)));
        const glm::vec3 at = glm::vec3(0, 1, 0) + dir * uniform(0.6f, 2.2f);
        bool entered[2];
        for (int reference = 0; reference < 2; ++reference) {
            physics.UseReferenceQueries(reference != 0);
            // Each pass first parks the controller far away and steps, so that contact at the
            // tested spot counts as a new entry and not as a continued stay from the previous
            // pass.
            cc->transform().SetPosition({20, 1, 0});
            rt.step(0.02);
            // Taken after the parking step, so only an entry raised at the tested spot can make
            // the count grow.
            const std::size_t before = probe->entered.size();
            cc->transform().SetPosition(at);
            rt.step(0.02);
            entered[reference] = probe->entered.size() > before;
        }
        EXPECT_EQ(entered[0], entered[1]) << "at " << at.x << " " << at.y << " " << at.z;
        (entered[0] ? met : apart) += 1;
    }
    physics.UseReferenceQueries(false);
    // Both outcomes must occur often enough; if nearly all placements met, or nearly all missed,
    // agreement would prove little.
    EXPECT_GT(met, 60);
    EXPECT_GT(apart, 60);
}

TEST_F(ControllerScene, TheCollisionMatrixDecidesWhatTriggersAndBlocks) {
    SceneObject* creature = Box({0, 1, 0}, {2, 2, 2}, true);
    creature->SetLayer(9);
    auto* probe = creature->AddComponent<TriggerProbe>();
    SceneObject* wall = Box({3, 1, 0}, {1, 4, 4});
    wall->SetLayer(10);
    CharacterController* cc = Controller({0, 1, 0});
    cc->Object().SetLayer(8);
    // Set before the first step, since the controller already starts inside the trigger and that
    // step would otherwise raise an entry.
    PhysicsLayers::SetLayersCollide(8, 9, false);
    PhysicsLayers::SetLayersCollide(8, 10, false);
    rt.step(0.02);
    EXPECT_TRUE(probe->entered.empty());
    cc->Move({5, 0, 0});
    EXPECT_NEAR(cc->transform().position().x, 5, 1e-4);  // through the wall
    // No step follows, so the next Move has to read the changed matrix itself. Coming back from x
    // 5, it meets the wall's face at 3.5 and stops one radius short, at 4.
    PhysicsLayers::SetLayersCollide(8, 10, true);
    cc->Move({-5, 0, 0});
    EXPECT_NEAR(cc->transform().position().x, 3.5f + 0.5f, 0.05f);  // stopped at the wall's far side
    EXPECT_TRUE(cc->collisionFlags() & CollidedSides);
}

TEST_F(ControllerScene, ControllersBlockEachOther) {
    CharacterController* a = Controller({0, 1, 0});
    CharacterController* b = Controller({3, 1, 0});
    // Unhindered it would end at x 5. With both radii 0.5 the capsules touch when their centres
    // are 1 apart, hence 2.
    a->Move({5, 0, 0});
    EXPECT_NEAR(a->transform().position().x, 2, 0.05f);  // two radii short of b
    EXPECT_TRUE(a->collisionFlags() & CollidedSides);
    b->enabled = false;
    EXPECT_EQ(b->Move({1, 0, 0}), CollidedNone);
    EXPECT_NEAR(b->transform().position().x, 3, 1e-6);  // a disabled controller does not move
    const float x = a->transform().position().x;
    // Starting near x 2 and ending near 7, this path runs straight through b at 3; disabling b
    // must take effect without a step in between.
    a->Move({5, 0, 0});
    EXPECT_NEAR(a->transform().position().x, x + 5, 1e-4);  // nor block
}

TEST_F(ControllerScene, AFastFallLandsOnAThinFloorAndReportsGrounded) {
    Box({0, -0.05f, 0}, {20, 0.1f, 20});
    CharacterController* cc = Controller({0, 5, 0});
    EXPECT_FALSE(cc->isGrounded());
    // The floor's top is at y 0 and its underside at -0.1, while the requested end is y -10.
    // Testing only the end position would miss the floor, so the whole path has to be swept.
    cc->Move({0, -15, 0});  // far more than the floor is thick
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(cc->transform().position().y, 1, 0.05f);
    cc->Move({0, -0.001f, 0});  // resting contact still counts as ground
    EXPECT_TRUE(cc->isGrounded());
    // Grounded describes the latest move, so an upward one that leaves the floor clears it.
    cc->Move({0, 0.5f, 0});
    EXPECT_FALSE(cc->isGrounded());
}

TEST_F(ControllerScene, LowLedgesAreSteppedOntoAndSlopesAboveTheLimitAreNotClimbed) {
    Box({0, -0.5f, 0}, {40, 1, 40});
    Box({3, 0.1f, 0}, {2, 0.2f, 4});   // 0.2 high: below the step offset
    Box({-3, 0.25f, 0}, {2, 0.5f, 4});  // 0.5 high: above it
    CharacterController* cc = Controller({0, 1.0f, 0});
    cc->Move({0, -0.1f, 0});
    ASSERT_TRUE(cc->isGrounded());
    // The small downward part of each move presses the capsule onto whatever is below. Twenty
    // moves of 0.1 bring its centre to the ledge's edge at x 2, raised by the ledge's 0.2.
    for (int i = 0; i < 20; ++i) cc->Move({0.1f, -0.05f, 0});
    EXPECT_NEAR(cc->transform().position().x, 2, 0.05f);
    EXPECT_NEAR(cc->transform().position().y, 1.2f, 0.05f);  // on the ledge
    cc->transform().SetPosition({0, 1, 0});
    // These moves ask for 4 units in all, but the high ledge's face at x -2 holds the centre one
    // radius away, at -1.5.
    for (int i = 0; i < 40; ++i) cc->Move({-0.1f, -0.05f, 0});
    EXPECT_NEAR(cc->transform().position().x, -1.5f, 0.05f);  // stopped at the high ledge
    EXPECT_NEAR(cc->transform().position().y, 1, 0.05f);

    // A 60° ramp: walking into it does not lift the controller.
    SceneObject* ramp = Box({0, 0, 8}, {4, 0.2f, 8});
    ramp->transform().SetEulerAngles({-60, 0, 0});
    rt.step(0.02);
    cc->transform().SetPosition({0, 1, 3});
    for (int i = 0; i < 30; ++i) cc->Move({0, -0.05f, 0.1f});
    EXPECT_LT(cc->transform().position().y, 1.3f);
}

}  // namespace
}  // namespace kv
