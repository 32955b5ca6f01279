// The spawn waves of MobilePlayerMovement.YaratikDogma and the three triggers that call it: the
// start, more than 300 units from the last spawn point, and the stats' top-up.
#include <gtest/gtest.h>

#include <map>

#include "platform/Log.h"
#include "platform/Time.h"
#include "tests/creatures/CreatureFixtures.h"

namespace kv::creaturetest {
namespace {

// Checks how many creatures a spawn wave makes, where they appear and what sets a wave off. The
// table of rows is shared: Templates makes a tagged template from each row and stores it in the
// component, and the tests walk the same rows to check the copies. The simpler tests call
// YaratikDogma directly, while others bring in a whole player through Spawnet or let PlayerSystem
// ask for the wave. Counting goes by tag or by the template's name with "(Clone)" added.
struct Row {
    // A pointer to member, so a single table can say which field of the component each template
    // goes into.
    SceneObject* MobilePlayerMovement::*field;
    const char* name;
    const char* tag;
    // Offsets from the player along x, in whole units; xFrom can occur and xTo cannot.
    int xFrom, xTo;
    bool turned;
    // Degrees in the 0 to 360 form that the angles are read back in, so a turn of -90 is written
    // 270. Not looked at when turned is false.
    float yaw;
};
const Row kRows[] = {
    {&MobilePlayerMovement::kuzu, "Sheep", "Evcil", -100, 50, true, 90},
    {&MobilePlayerMovement::kurt, "Wolf", "Saldirgan", -100, 50, false, 0},
    {&MobilePlayerMovement::zombi, "Zombie", "Saldirgan", -100, 50, true, 180},
    {&MobilePlayerMovement::inek, "Cow", "Evcil", -100, 50, true, 270},  // -90
    {&MobilePlayerMovement::domuz, "Pig", "Evcil", -100, 60, true, 315},  // -45
    {&MobilePlayerMovement::keci, "Goat", "Evcil", -100, 30, true, 180},
    {&MobilePlayerMovement::tavuk, "Chicken", "Evcil", -100, 60, true, 90},
    {&MobilePlayerMovement::iskelet, "Skeleton", "Saldirgan", -100, 60, true, 90},
};

// Bare templates: a name and a tag, so the copies stay exactly where they were made.
class SpawnTest : public playertest::PlayerWorld {
protected:
    // A fixed seed makes the random offsets the same on every run.
    SpawnTest() { Random::Seed(5); }
    void Templates(MobilePlayerMovement& m, bool withSpider = true) {
        for (const Row& r : kRows) {
            SceneObject* t = rt.CreateTemplate(r.name);
            t->tag = r.tag;
            m.*r.field = t;
        }
        if (withSpider) {
            // Filled in although no row uses it, so that finding no spiders later is a real result
            // and not just an empty field.
            m.örümcek = rt.CreateTemplate("Spider");
            m.örümcek->tag = "Saldirgan";
        }
    }
    static int Count(const std::string& name) {
        int n = 0;
        for (SceneObject* o : Runtime::Current().ActiveObjects()) n += o->name == name + "(Clone)";
        return n;
    }
    // Goes by tag alone, so it also counts tagged objects that a test makes by hand.
    static int Creatures() {
        return static_cast<int>(FindAllWithTag("Evcil").size() + FindAllWithTag("Saldirgan").size());
    }
    // The player as the game makes it, with creature templates, standing on a floor.
    MobilePlayerMovement* PlayerWith(glm::vec3 stored, bool withStats) {
        StartPlayerWorld(8);
        // Stored before the spawner exists, because the spawned player takes its starting position
        // from here.
        playertest::StorePosition(stored);
        hud = playertest::Hud::Make(rt);
        camera = playertest::LookCamera::Make(rt, hud.canvas);
        playerTemplate = playertest::MakePlayerTemplate(rt, withStats);
        // The templates go on the player template, and the spawned copy carries them; they must be
        // set before Spawnet makes that copy.
        Templates(*playerTemplate->GetComponent<MobilePlayerMovement>());
        SceneObject* s = rt.CreateObject("Spawner");
        spawner = s->AddComponent<Spawnet>();
        spawner->player = playerTemplate;
        spawner->look = camera.look;
        // After these two steps the player exists and its starting wave has been made, so callers
        // can count at once.
        Step(2);
        player = spawner->spawned;
        return player->GetComponent<MobilePlayerMovement>();
    }
};

TEST_F(SpawnTest, ThreeWavesMakeTwentyFourCopiesOfTheEightKindsTenUnitsUpWithinTheirRanges) {
    SceneObject* p = rt.CreateObject("Player");
    // Away from the origin, so offsets measured from the player differ from world coordinates.
    p->transform().SetPosition({7, 20, -3});
    auto* m = p->AddComponent<MobilePlayerMovement>();
    Templates(*m);
    // No step is run in this test, so the component's own starting wave cannot add to the 3 x 8 =
    // 24.
    m->YaratikDogma(3);
    EXPECT_EQ(Creatures(), 24);
    EXPECT_EQ(m->doganYaratik, 24);
    EXPECT_EQ(Count("Spider"), 0);  // its field is kept but never spawned
    for (const Row& r : kRows) {
        EXPECT_EQ(Count(r.name), 3) << r.name;
        for (SceneObject* o : rt.ActiveObjects()) {
            if (o->name != std::string(r.name) + "(Clone)") continue;
            const glm::vec3 q = o->transform().position() - glm::vec3(7, 20, -3);
            EXPECT_EQ(q.y, 10) << r.name;
            EXPECT_GE(q.x, r.xFrom) << r.name;
            EXPECT_LT(q.x, r.xTo) << r.name;
            EXPECT_GE(q.z, -100) << r.name;
            EXPECT_LT(q.z, 30) << r.name;
            // Offsets are whole numbers, and the player's coordinates are whole too, so the
            // subtraction stays exact.
            EXPECT_EQ(q.x, std::floor(q.x));
            const glm::vec3 e = o->transform().localEulerAngles();
            // A turned copy's angle is worked back from a rotation and needs a tolerance; the
            // unturned one must match the identity exactly.
            if (r.turned)
                EXPECT_NEAR(e.y, r.yaw, 1e-3f) << r.name;
            else
                EXPECT_EQ(o->transform().localRotation(), glm::quat(1, 0, 0, 0)) << r.name;  // kurt
        }
    }
}

TEST_F(SpawnTest, NoWaveForZeroOrLessAndOneWavePerCount) {
    SceneObject* p = rt.CreateObject("Player");
    auto* m = p->AddComponent<MobilePlayerMovement>();
    Templates(*m);
    for (int n : {0, -2}) m->YaratikDogma(n);
    EXPECT_EQ(Creatures(), 0);
    m->YaratikDogma(1);
    EXPECT_EQ(Creatures(), 8);
}

TEST_F(SpawnTest, AnEmptyTemplateFieldSkipsItsRowWithOneLoggedError) {
    SceneObject* p = rt.CreateObject("Player");
    auto* m = p->AddComponent<MobilePlayerMovement>();
    Templates(*m);
    m->zombi = nullptr;
    m->tavuk = nullptr;
    // Must exist before the call to catch its messages.
    LogCapture log;
    m->YaratikDogma(3);
    // Two of the eight rows are empty, which leaves 6 x 3 = 18.
    EXPECT_EQ(Creatures(), 18);
    EXPECT_EQ(Count("Zombie"), 0);
    EXPECT_EQ(Count("Chicken"), 0);
    // One error covers all three waves and both empty fields, not one for each skipped copy.
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "MobilePlayerMovement.YaratikDogma: no creature template in zombi, tavuk; those rows are skipped"));
}

TEST_F(SpawnTest, EnteringAWorldNearTheOriginYieldsTwentyFourAndNothingUntilMoreThan300Units) {
    // About 141 units from the origin, so only the starting wave is due.
    MobilePlayerMovement* m = PlayerWith({100, 2, 100}, false);
    EXPECT_EQ(Creatures(), 24);
    camera.look->flymode = true;  // holds the player where it is put
    struct Move {
        glm::vec3 to;
        int creatures;
    };
    // The limit is strict and is measured from the last spawn point, at first the origin. Exactly
    // 300 does nothing and 300.5 spawns and becomes the new point; 600.5 is again exactly 300
    // away, and 600.6 is just over.
    const Move moves[] = {{{300, 0, 0}, 24}, {{300.5f, 0, 0}, 48}, {{600.5f, 0, 0}, 48}, {{600.6f, 0, 0}, 72}};
    for (const Move& mv : moves) {
        player->transform().SetPosition(mv.to);
        Step(2);
        EXPECT_EQ(Creatures(), mv.creatures) << mv.to.x;
    }
    EXPECT_EQ(m->ilkpos, glm::vec3(600.6f, 0, 0));
}

TEST_F(SpawnTest, StartingMoreThan300UnitsFromTheOriginYieldsTwentyFourMoreAtTheFirstStep) {
    MobilePlayerMovement* m = PlayerWith({400, 2, 0}, false);
    // The starting wave of 24 plus 24 more, because 400 is already over the limit. The spawn point
    // then moves to the player, so this does not repeat on the next step.
    EXPECT_EQ(Creatures(), 48);
    EXPECT_EQ(m->ilkpos, player->transform().position());
}

TEST_F(SpawnTest, ATopUpWith29TameAnd100HostileAddsAllKindsASecondLaterThenWaitsFourSeconds) {
    StartPlayerWorld(8);
    for (int i = 0; i < 29; ++i) rt.CreateObject("tame")->tag = "Evcil";
    for (int i = 0; i < 100; ++i) rt.CreateObject("hostile")->tag = "Saldirgan";
    SceneObject* p = rt.CreateObject("Player");
    p->tag = "Player";
    auto* m = p->AddComponent<MobilePlayerMovement>();
    m->enabled = false;  // no start spawn: only the watcher asks
    Templates(*m);
    auto* stats = p->AddComponent<PlayerSystem>();
    auto run = [&](double seconds) {
        // The small margin keeps rounding in the running sum from adding a step: 0.04 s gives
        // exactly two steps of 0.02.
        for (double t = 0; t < seconds - 1e-9; t += 0.02) rt.step(0.02);
    };
    run(0.04);
    // The flag is down after two steps, although the creatures themselves come only about a second
    // later.
    EXPECT_FALSE(stats->newflag);
    // 0.96 s in all, just short of the delay, so only the 129 made by hand are there; the next 0.1
    // s brings 24 more.
    run(0.92);
    EXPECT_EQ(Creatures(), 129);
    run(0.1);
    EXPECT_EQ(Creatures(), 153);
    for (const Row& r : kRows) EXPECT_EQ(Count(r.name), 3) << r.name;
    // Scarce again at once: still no second top-up until 4 s after that spawn, plus its 1 s.
    std::vector<SceneObject*> tameOnes = FindAllWithTag("Evcil");
    // The wave added 15 tame creatures to the 29. Taking 20 of the 44 leaves 24, fewer than the
    // number that caused the first top-up.
    for (int i = 0; i < 20; ++i) Destroy(tameOnes[static_cast<std::size_t>(i)]);
    run(4.8);  // about 5.86 s: the next cycle began near 5.02 s
    EXPECT_EQ(Creatures(), 133);
    // About 6.16 s, past the second's delay of the cycle begun near 5.02 s: 133 + 24 = 157.
    run(0.3);
    EXPECT_EQ(Creatures(), 157);
}

}  // namespace
}  // namespace kv::creaturetest
