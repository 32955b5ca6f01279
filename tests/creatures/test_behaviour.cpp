// A creature on a floor of real meshed chunks: settling, standing still, fleeing, stepping over
// obstacles, the fall rescue, the hit flash, the trigger, death with the meat and experience.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/Log.h"
#include "tests/creatures/CreatureFixtures.h"

namespace kv::creaturetest {
namespace {

class BehaviourTest : public CreatureWorld {
protected:
    void SetUp() override {
        StartFloor();
        MakePlayer({40, 1.5f, 40});
    }
};

TEST_F(BehaviourTest, ANewCreatureFallsLandsShowsItselfCallsAndFacesTheOrigin) {
    YaratikYonetimi* c = Spawn(tame, {20, kFloor + 10, 12});
    auto* voice = c->Object().GetComponent<AudioSource>();
    Fixed();
    // 15 units per fixed step: it lands on the first one.
    EXPECT_TRUE(c->kontrol->isGrounded());
    EXPECT_NEAR(Pos(c).y, kFloor + kHalfHeight, 0.05f);
    EXPECT_FALSE(voice->enabled);  // the step that finds it grounded switches the sound on
    Fixed();
    EXPECT_TRUE(voice->enabled);
    EXPECT_TRUE(Shown(c));
    // It faces the origin, staying upright.
    const glm::vec3 p = Pos(c);
    const glm::vec3 toOrigin = glm::normalize(glm::vec3(-p.x, 0, -p.z));
    EXPECT_GT(glm::dot(c->transform().forward(), toOrigin), 0.9999f);
    EXPECT_NEAR(c->transform().up().y, 1, 1e-5f);
    EXPECT_EQ(c->can, YaratikYonetimi::kTameHealth);
    EXPECT_TRUE(c->itemdüsür);
}

TEST_F(BehaviourTest, OnceSettledItIsNotMovedAgainUnlessLeftInTheAir) {
    YaratikYonetimi* c = Settled(tame, {20, 0, 12});
    const glm::vec3 landed = Pos(c);
    Fixed(100);
    EXPECT_EQ(Pos(c), landed);
    // Lifted into the air, it is put back down on the ground of its column, and stays.
    c->transform().SetPosition(landed + glm::vec3(0, 4, 0));
    Fixed();
    EXPECT_NEAR(Pos(c).y, landed.y, 0.05f);
    EXPECT_TRUE(c->kontrol->isGrounded());
    const glm::vec3 down = Pos(c);
    Fixed(100);
    EXPECT_EQ(Pos(c), down);
    EXPECT_FALSE(c->_anim->GetBool("Kosu"));
}

TEST_F(BehaviourTest, WithoutGroundItKeepsBeingRescuedUntilItsTimeRunsOutThenHangsHidden) {
    YaratikYonetimi* c = Spawn(tame, {300, 20, 300});  // no chunks out there
    float highest = -1e9f;
    for (int i = 0; i < 20; ++i) {
        Fixed();
        highest = std::max(highest, Pos(c).y);
        EXPECT_GE(Pos(c).y, YaratikYonetimi::kRescueBelow);
    }
    EXPECT_EQ(highest, YaratikYonetimi::kRescueTo);
    Seconds(6.5);
    const glm::vec3 hanging = Pos(c);
    Fixed(50);
    EXPECT_EQ(Pos(c), hanging);
    EXPECT_FALSE(c->ModelShown());
    EXPECT_FALSE(Shown(c));
}

TEST_F(BehaviourTest, AFallBelowMinus35IsPutBackAt75HiddenAndShownAgainOnceItLands) {
    YaratikYonetimi* c = Spawn(tame, {10, kFloor + 10, 10});
    Fixed(2);
    c->transform().SetPosition({10, -36, 10});
    Fixed();
    EXPECT_EQ(Pos(c), glm::vec3(10, 75, 10));
    EXPECT_FALSE(Shown(c));
    Fixed(8);  // still settling: it falls back to the floor
    EXPECT_NEAR(Pos(c).y, kFloor + kHalfHeight, 0.05f);
    EXPECT_TRUE(Shown(c));
    // An idle creature is rescued too, then put down on the ground under it once the column
    // between is loaded (empty chunks up to the rescue height), and shows.
    generator->bottomBlock = 0;
    SpawnBox({0, 1, 0}, {0, 4, 0});
    Seconds(6);
    c->transform().SetPosition({10, -40, 10});
    Fixed();
    EXPECT_NEAR(Pos(c).y, kFloor + kHalfHeight, 0.1f);
    Fixed(20);
    EXPECT_NEAR(Pos(c).y, kFloor + kHalfHeight, 0.1f);
    EXPECT_TRUE(Shown(c));
}

TEST_F(BehaviourTest, AHitTameCreatureFleesAlongWorldZForSixSecondsThenStands) {
    YaratikYonetimi* c = Settled(tame, {8, 0, 0});
    c->HasarAl(30);
    c->KacisBaslat(6);  // as the swing does
    EXPECT_EQ(c->kac, YaratikYonetimi::kFleeSpeed);
    EXPECT_TRUE(c->kact);
    Fixed();  // the first step runs along its old facing
    const glm::vec3 afterFirst = Pos(c);
    Fixed(100);
    EXPECT_NEAR(Pos(c).z - afterFirst.z, 10.0f, 0.05f);  // 0.1 per fixed step along +z
    EXPECT_NEAR(Pos(c).x, afterFirst.x, 1e-3f);
    EXPECT_TRUE(c->_anim->GetBool("Kosu"));
    EXPECT_EQ(c->transform().localEulerAngles(), glm::vec3(0));
    Fixed(200);
    const glm::vec3 stopped = Pos(c);
    Fixed(60);
    EXPECT_EQ(Pos(c), stopped);
    EXPECT_EQ(c->kac, 0);
    EXPECT_FALSE(c->_anim->GetBool("Kosu"));
    EXPECT_NEAR(stopped.z - afterFirst.z, 0.1f * 299, 0.1f);
    EXPECT_EQ(c->can, 70);
}

TEST_F(BehaviourTest, ASecondHitWithinSixSecondsKeepsItFleeingSixSecondsFromThatHit) {
    YaratikYonetimi* c = Settled(tame, {8, 0, -10});
    c->HasarAl(20);
    c->KacisBaslat(6);
    Seconds(3);
    c->HasarAl(20);
    c->KacisBaslat(6);
    Seconds(5.9);  // 8.9 s after the first hit
    const glm::vec3 p = Pos(c);
    Fixed();
    EXPECT_GT(Pos(c).z, p.z);  // still running
    Seconds(0.2);
    const glm::vec3 q = Pos(c);
    Fixed(20);
    EXPECT_EQ(Pos(c), q);
    EXPECT_EQ(c->can, 60);
}

TEST_F(BehaviourTest, AHostileCreatureHitIsProvokedAndNeverFlees) {
    YaratikYonetimi* c = Settled(hostile, {8, 0, 0});
    EXPECT_EQ(c->can, YaratikYonetimi::kHostileHealth);
    EXPECT_FALSE(c->itemdüsür);
    EXPECT_FALSE(c->takipet->enabled);
    c->HasarAl(30);
    EXPECT_TRUE(c->saldir);
    EXPECT_EQ(c->kac, 0);
    EXPECT_FALSE(c->kact);
    Fixed();
    EXPECT_TRUE(c->takipet->enabled);
}

// An idle, once-hit tame creature before a wall: raised a unit each fixed step while its ray
// still meets the wall, then left where it is.
TEST_F(BehaviourTest, AFledCreatureFacingAWallIsRaisedAUnitPerStepUntilItsRayClearsIt) {
    YaratikYonetimi* c = Settled(tame, {8, 0, 0});
    c->HasarAl(10);
    c->KacisBaslat(0.01f);  // the flight ends at once: idle, with obstacle steps on
    Fixed(2);
    for (int y = 1; y <= 3; ++y) SetBlock(8, y, 6);  // its face at z 5.5, its top at 3.5
    Step();
    const float y0 = kFloor + kHalfHeight;
    c->transform().SetPosition({8, y0, 5.5f - 0.45f});
    c->transform().SetLocalEulerAngles({0, 0, 0});
    for (int i = 1; i <= 3; ++i) {
        Fixed();
        EXPECT_NEAR(Pos(c).y, y0 + static_cast<float>(i), 1e-4f) << i;
    }
    Fixed(10);
    EXPECT_NEAR(Pos(c).y, y0 + 3, 1e-4f);
}

struct StepUpCase {
    const char* name;
    float risePerStep;
};

// Cow and Sheep copies also look one unit ahead along their marker and climb three units.
TEST_F(BehaviourTest, OnlyCowAndSheepCopiesStepUpThreeUnitsAlongTheirMarker) {
    const StepUpCase cases[] = {{"Cow", 3}, {"Sheep", 3}, {"Goat", 0}};
    int x = 2;
    for (const StepUpCase& k : cases) {
        SceneObject* t = MakeCreatureTemplate(rt, k.name, "Evcil", meat);
        YaratikYonetimi* c = Settled(t, {static_cast<float>(x), 0, 20});
        c->HasarAl(10);
        c->KacisBaslat(0.01f);
        Fixed(2);
        SetBlock(x, 1, 30);  // its face at z 29.5
        Step();
        // The face 0.8 ahead: beyond the 0.5 ray, within the marker's 1.
        const glm::vec3 p(static_cast<float>(x), Pos(c).y, 29.5f - 0.8f);
        c->transform().SetPosition(p);
        c->transform().SetLocalEulerAngles({0, 0, 0});  // settling left it facing the origin
        Fixed();
        EXPECT_NEAR(Pos(c).y - p.y, k.risePerStep, 1e-4f) << k.name;
        x += 5;
    }
}

TEST_F(BehaviourTest, ItNeverStepsOntoACopyOfItsOwnTemplate) {
    YaratikYonetimi* a = Settled(tame, {0, 0, 30});
    YaratikYonetimi* b = Settled(hostile, {4, 0, 30});
    YaratikYonetimi* twin = Settled(tame, {-4, 0, 30});
    a->HasarAl(1);
    a->KacisBaslat(0.01f);
    Fixed(2);
    a->transform().SetLocalEulerAngles({0, 0, 0});
    const glm::vec3 p = Pos(a);
    twin->transform().SetPosition(p + glm::vec3(0, 0, 0.9f));  // its trigger 0.4 ahead
    Fixed(5);
    EXPECT_EQ(Pos(a), p);
    b->transform().SetPosition(p + glm::vec3(0, 0, 0.9f));
    twin->transform().SetPosition(p + glm::vec3(6, 0, 0));
    Fixed(3);  // colliders follow moved objects after the step's components have run
    EXPECT_NEAR(Pos(a).y, p.y + 1, 1e-4f);  // another kind is climbed, until the ray clears it
}

TEST_F(BehaviourTest, TheHitFlashTurnsEveryPartRedForAFifthOfASecond) {
    YaratikYonetimi* c = Settled(tame, {10, 0, 10});
    auto colours = [&] {
        std::vector<glm::vec4> out;
        for (Renderer* r : c->Object().GetComponentsInChildren<Renderer>()) out.push_back(r->materials[0].color);
        return out;
    };
    const std::vector<glm::vec4> own = colours();
    ASSERT_EQ(own, (std::vector<glm::vec4>{kBodyColour, kHeadColour}));
    c->Zipla();
    EXPECT_EQ(colours(), (std::vector<glm::vec4>(2, YaratikYonetimi::kFlashColor)));
    Seconds(0.18);
    EXPECT_EQ(colours()[0], YaratikYonetimi::kFlashColor);
    Seconds(0.04);
    EXPECT_EQ(colours(), own);
}

struct DeathCase {
    const char* tag;
    int hits;  // of 30
    int meat;
};

TEST_F(BehaviourTest, DeathDropsMeatForTameOnlyRemovesTheCreatureAndGivesOneHundredExperience) {
    const DeathCase cases[] = {{"Evcil", 4, 1}, {"Saldirgan", 5, 0}};
    float x = 0;
    for (const DeathCase& k : cases) {
        YaratikYonetimi* c = Settled(std::string(k.tag) == "Evcil" ? tame : hostile, {x, 0, -8});
        x += 6;
        const int experience = stats->tecrübe;  // level 5: 500 needed, no level-up on the way
        for (int i = 1; i < k.hits; ++i) c->HasarAl(30);
        Fixed();
        ASSERT_FALSE(c->Dead()) << k.tag;
        c->HasarAl(30);
        const glm::vec3 at = Pos(c);
        SceneObject* object = &c->Object();
        ObjectRef ref(object);
        rt.step(0.1);  // five fixed steps in one frame: it dies once
        EXPECT_FALSE(ref) << k.tag;
        EXPECT_EQ(stats->tecrübe, experience + YaratikYonetimi::kKillExperience) << k.tag;
        std::vector<SceneObject*> drops;
        for (SceneObject* o : rt.ActiveObjects())
            if (o->name == "Et(Clone)") drops.push_back(o);
        ASSERT_EQ(static_cast<int>(drops.size()), k.meat) << k.tag;
        if (k.meat) {
            EXPECT_EQ(drops[0]->transform().position(), at + glm::vec3(0, 0.5f, 0));
            EXPECT_EQ(drops[0]->transform().rotation(), glm::quat(1, 0, 0, 0));
            Destroy(drops[0]);
            Step();
        }
    }
}

TEST_F(BehaviourTest, ACreatureWithAnotherTagHasNoHealthAndDiesAtItsFirstStep) {
    SceneObject* t = MakeCreatureTemplate(rt, "Odd", "Untagged", meat);
    YaratikYonetimi* c = Spawn(t, {5, 5, 5});
    ObjectRef ref(&c->Object());
    Fixed();
    EXPECT_FALSE(ref);
    EXPECT_EQ(stats->tecrübe, YaratikYonetimi::kKillExperience);
}

TEST_F(BehaviourTest, AMissingMeatTemplateIsLoggedAndTheTameCreatureStillDies) {
    LogCapture log;
    YaratikYonetimi* c = Settled(tame, {12, 0, 12});
    c->düsürülecekitem = nullptr;
    ObjectRef ref(&c->Object());
    c->HasarAl(100);
    Fixed();
    EXPECT_FALSE(ref);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Creature \"Pig(Clone)\" has no meat template to drop"));
}

TEST_F(BehaviourTest, TheAnimationEventsHurtThePlayerByTenAndRestartTheFleeTimer) {
    YaratikYonetimi* c = Settled(hostile, {12, 0, 12});
    const int health = stats->can;
    c->HasarVer();
    EXPECT_EQ(stats->can, health - YaratikYonetimi::kAttackDamage);
    c->KacisSuresiSifirla();
    EXPECT_EQ(c->kacissüresi, YaratikYonetimi::kFleeSeconds);
    EXPECT_TRUE(c->HasOperation("HasarVer"));
    EXPECT_TRUE(c->HasOperation("KacisSuresiSifirla"));
}

TEST_F(BehaviourTest, ThePlayerEnteringTheTriggerProvokesOnlyAHostileCreature) {
    YaratikYonetimi* wolf = Settled(hostile, {0, 0, 0});
    YaratikYonetimi* pig = Settled(tame, {10, 0, 0});
    player->transform().SetPosition(Pos(pig) + glm::vec3(0, 0, 0.8f));
    Fixed();
    EXPECT_FALSE(pig->saldir);
    EXPECT_FALSE(pig->takipet->enabled);
    EXPECT_FALSE(wolf->takipet->enabled);
    player->transform().SetPosition(Pos(wolf) + glm::vec3(0, 0, 0.8f));
    Fixed();
    EXPECT_TRUE(wolf->saldir);
    EXPECT_TRUE(wolf->takipet->enabled);
}

}  // namespace
}  // namespace kv::creaturetest
