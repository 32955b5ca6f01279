// The chase and bite of a provoked hostile creature, and the held tool's swing against creatures:
// hits to kill per tool, the reach, and the place and remove buttons swinging.
#include <gtest/gtest.h>

#include "interaction/CameraEventsSender.h"
#include "player/YaratikHasar.h"
#include "tests/creatures/CreatureFixtures.h"

namespace kv::creaturetest {
namespace {

// Plays out both sides of a fight in a small simulated world. The chase tests take a provoked
// hostile creature from WolfAt, let fixed steps or seconds pass, then read its position, its bite
// counter and the player's health in stats. The combat tests hang the camera, the tool and the
// button sender on the player, so moving the player moves the start of the swing. They strike
// through Dal or the two block buttons and read the creature's can. After the player is moved, a
// Fixed step must run before its collider is in the new place.
class ChaseTest : public CreatureWorld {
protected:
    void SetUp() override {
        StartFloor();
        MakePlayer({40, 10, 40});
    }
    // A provoked wolf with the player `distance` ahead along x at the same height.
    YaratikYonetimi* WolfAt(float distance) {
        YaratikYonetimi* c = Settled(hostile, {10, 0, 10});
        player->transform().SetPosition(Pos(c) + glm::vec3(distance, 0, 0));
        Fixed();  // the player's collider follows
        c->saldir = true;
        Fixed();  // the chase is switched on
        return c;
    }
};

TEST_F(ChaseTest, ItRunsAtThePlayerStopsNearTwoUnitsAndBitesOncePerSecond) {
    YaratikYonetimi* c = WolfAt(12);
    OyuncuTakipEt* chase = c->takipet;
    ASSERT_TRUE(chase->enabled);
    Fixed();
    // Measured with the chase already running, so the shorter distance half a second later comes
    // from the creature's own movement.
    const float d0 = glm::distance(Pos(c), player->transform().position());
    Seconds(0.5);
    EXPECT_LT(glm::distance(Pos(c), player->transform().position()), d0);
    EXPECT_TRUE(c->_anim->GetBool("Kosu"));
    const glm::vec3 toPlayer = glm::normalize(player->transform().position() - Pos(c));
    // A dot product above 0.999 allows a heading error of about 2.5 degrees.
    EXPECT_GT(glm::dot(c->transform().forward(), toPlayer), 0.999f);
    Seconds(6);
    const float d = glm::distance(Pos(c), player->transform().position());
    EXPECT_LT(d, OyuncuTakipEt::kStopDistance);
    // The run ends on the first step that brings it under two units, so this lower bound limits
    // how far that step may overshoot.
    EXPECT_GT(d, 1.9f);
    // Bites made during the approach vary with arrival time, so counting starts from here. The
    // 3.01 s that follow span three one-second cooldowns with a little margin.
    const int bites = chase->isirmaSayisi;
    const int health = stats->can;
    Seconds(3.01);
    EXPECT_EQ(chase->isirmaSayisi - bites, 3);
    EXPECT_EQ(stats->can, health - 3 * OyuncuTakipEt::kBiteDamage);
}

TEST_F(ChaseTest, AtOnePointNineItBitesForFiveEverySecondWithoutMoving) {
    YaratikYonetimi* c = WolfAt(1.9f);
    const glm::vec3 p = Pos(c);
    const int health = stats->can;
    Seconds(0.98);  // the cooldown starts at one second
    EXPECT_EQ(stats->can, health);
    // 1.04 s in all, just past the first cooldown; the next second reaches 2.04 s and the second
    // bite.
    Seconds(0.06);
    EXPECT_EQ(stats->can, health - 5);
    Seconds(1.0);
    EXPECT_EQ(stats->can, health - 10);
    EXPECT_EQ(Pos(c), p);
    EXPECT_TRUE(c->takipet->enabled);
}

// Both limits are strict: beyond two units it runs and under two it bites, so at equality it does
// neither, however long it waits.
TEST_F(ChaseTest, AtExactlyTwoUnitsItNeitherMovesNorBites) {
    YaratikYonetimi* c = WolfAt(2);
    const glm::vec3 p = Pos(c);
    const int health = stats->can;
    Seconds(4);
    EXPECT_EQ(Pos(c), p);
    EXPECT_EQ(stats->can, health);
    EXPECT_EQ(c->takipet->isirmaSayisi, 0);
}

TEST_F(ChaseTest, AWallAheadIsClimbedAUnitPerFrameButThePlayerAheadIsNot) {
    YaratikYonetimi* c = WolfAt(2.6f);  // the player's capsule within the 3-unit ray
    const float y = Pos(c).y;
    // At 2.6 units it is still chasing, so the forward ray is in use and meets the player; its
    // height must stay the same.
    Fixed(5);
    EXPECT_NEAR(Pos(c).y, y, 0.01f);
    // A wall between them: each frame the ray meets it, the creature rises a unit.
    player->transform().SetPosition(Pos(c) + glm::vec3(8, 0, 0));
    Fixed();
    // The wall column is two units ahead, between the creature and the player now eight units
    // away. It is two blocks high and spans z 8 to 12 around the creature's lane at z = 10.
    const int wx = static_cast<int>(std::lround(Pos(c).x + 2));
    for (int h = 1; h <= 2; ++h)
        for (int z = 8; z <= 12; ++z) SetBlock(wx, h, z);
    Step();
    // Read after the wall is in place, so the rise is that of a single fixed step.
    const float before = Pos(c).y;
    Fixed();
    EXPECT_GT(Pos(c).y, before + 0.9f);
}

TEST_F(ChaseTest, AnIdleHostileCreatureIsSwitchedOnAgainEveryStepOnceProvoked) {
    YaratikYonetimi* c = WolfAt(10);
    // Only the component is switched off; saldir stays set, and that is what must bring the chase
    // back.
    c->takipet->enabled = false;
    Fixed();
    EXPECT_TRUE(c->takipet->enabled);
}

// ---- the swing ------------------------------------------------------------------------------

class CombatTest : public CreatureWorld {
protected:
    void SetUp() override {
        Screen::width = 1280, Screen::height = 720;
        StartFloor();
    }
    // The player is the camera: it carries the camera, the tool, the buttons' sender and its stats.
    void PlayerLookingAt(YaratikYonetimi* c, float gap) {
        // The player stands on the creature's -z side and is not turned, so the view along +z runs
        // straight into it.
        MakePlayer(Pos(c) - glm::vec3(0, 0, gap));
        camera = player->AddComponent<Camera>();
        Camera::main = camera;
        hasar = player->AddComponent<YaratikHasar>();
        sender = player->AddComponent<CameraEventsSender>();
        Fixed();
    }
    Camera* camera = nullptr;
    YaratikHasar* hasar = nullptr;
    CameraEventsSender* sender = nullptr;
};

struct ToolCase {
    YaratikHasar::Silah silah;
    int tameHits;
    int hostileHits;
};

TEST_F(CombatTest, SwordPickaxeAndHammerKillTameInFourFiveSevenAndHostileInFiveEightTen) {
    // Hits round up to whole swings. At 30 a hit, a tame creature's 100 health takes four (3.33
    // rounded up) and a hostile one's 150 takes five.
    const ToolCase cases[] = {{YaratikHasar::Silah::kilic, 4, 5},
                              {YaratikHasar::Silah::kazma, 5, 8},
                              {YaratikHasar::Silah::cekic, 7, 10}};
    float x = -10;
    for (const ToolCase& k : cases) {
        for (bool tameOne : {true, false}) {
            YaratikYonetimi* c = Settled(tameOne ? tame : hostile, {x, 0, 0});
            // Each creature gets its own lane four units from the last, so a swing along z meets
            // just the one being tested.
            x += 4;
            if (!player) PlayerLookingAt(c, 3);
            player->transform().SetPosition(Pos(c) - glm::vec3(0, 0, 3));
            hasar->elde = k.silah;
            Fixed();
            // The reference turns false once the object is destroyed, so death can be tested
            // without touching a dead pointer.
            ObjectRef ref(&c->Object());
            const int hits = tameOne ? k.tameHits : k.hostileHits;
            for (int i = 1; i <= hits; ++i) {
                // Checked before every swing, so a creature that dies too early fails here; the
                // check after the loop catches one that outlives its count.
                ASSERT_TRUE(ref) << "died after " << i - 1 << " hits";
                // A struck creature flees or gives chase, so the aim is set up again for each
                // swing.
                player->transform().SetPosition(Pos(c) - glm::vec3(0, 0, 3));
                Fixed();  // the player's collider follows; the swing starts inside it
                hasar->Dal();
                EXPECT_EQ(hasar->hedef.Get(), &c->Object());
                Fixed();
            }
            EXPECT_FALSE(ref) << static_cast<int>(k.silah) << (tameOne ? " tame" : " hostile");
        }
    }
}

TEST_F(CombatTest, AHitTameCreatureFleesSixSecondsAndFlashes) {
    YaratikYonetimi* c = Settled(tame, {0, 0, 0});
    PlayerLookingAt(c, 3);
    // A leftover negative timer shows that the hit sets the time rather than adding to it: adding
    // six would give 3.
    c->kacissüresi = -3;
    hasar->Dal();
    EXPECT_EQ(c->can, 70);
    EXPECT_EQ(c->kacissüresi, 6);
    EXPECT_EQ(c->kac, YaratikYonetimi::kFleeSpeed);
    Renderer* body = c->Object().GetComponentInChildren<Renderer>();
    EXPECT_EQ(body->materials[0].color, YaratikYonetimi::kFlashColor);
}

TEST_F(CombatTest, ACreatureFiveAndAHalfUnitsAwayIsNotHit) {
    struct Case {
        float gap;  // from the camera to the near face of the creature's trigger
        int health;
    };
    // The near face is half a unit before the centre, so the player stands 6 and 5 units from the
    // centre. The first swing leaves 100 health and the second takes 30, which puts the reach
    // between 4.5 and 5.5.
    for (const Case k : {Case{5.5f, 100}, Case{4.5f, 70}}) {
        YaratikYonetimi* c = Settled(tame, {k.gap * 4, 0, 0});
        if (!player) PlayerLookingAt(c, k.gap + 0.5f);
        player->transform().SetPosition(Pos(c) - glm::vec3(0, 0, k.gap + 0.5f));
        Fixed();
        hasar->Dal();
        EXPECT_EQ(c->can, k.health) << k.gap;
    }
}

TEST_F(CombatTest, ThePlaceAndRemoveButtonsHurtTheCreatureAimedAtWithoutChangingABlock) {
    YaratikYonetimi* c = Settled(hostile, {0, 0, 0});
    PlayerLookingAt(c, 3);
    const glm::vec3 eye = player->transform().position();
    // With a creature in the aim the button acts as a swing: 150 falls to 120 here and to 90 with
    // the remove button.
    sender->AddBlock();
    EXPECT_EQ(c->can, 120);
    sender->DeleteBlock();
    EXPECT_EQ(c->can, 90);
    Fixed();
    // Samples the cells along the line of aim; a block placed by the first button would show up as
    // a nonzero voxel.
    for (float z = 0; z <= 5; z += 1) {
        auto info = Engine::PositionToVoxelInfo(eye + glm::vec3(0, 0, z));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetVoxel(), 0) << z;
    }
    EXPECT_TRUE(c->saldir);
}

}  // namespace
}  // namespace kv::creaturetest
