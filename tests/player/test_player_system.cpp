/*
 * Checks the player's stats (level, experience, hunger, health and meat) against a hand-built HUD,
 * from the stored values at the start through play to death, quitting and respawn. A test writes
 * Prefs first and then calls Start, which builds the scene and runs one frame, in which the stored
 * values are read. It then changes fields or calls operations, lets time pass with Step or Run,
 * and compares the fields, the HUD texts and what was written back to Prefs. The creature watcher
 * is followed through the movement's call counter dogmaCagrisi, which the movement itself raises
 * once at its start.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "PlayerFixtures.h"
#include "platform/Adverts.h"
#include "platform/Log.h"
#include "platform/Time.h"

namespace kv {
namespace {

using playertest::PlainScene;

// The HUD and panels of the stats, and a player object with movement and stats.
struct StatsScene {
    // Plain pointers to objects that belong to the runtime. They are no longer valid once the
    // scene has been loaded again.
    SceneObject* canvas = nullptr;
    SceneObject* death = nullptr;
    SceneObject* damage = nullptr;
    SceneObject* info = nullptr;
    SceneObject* loading = nullptr;
    SceneObject* joystick = nullptr;
    SceneObject* meatButton = nullptr;
    Text* meat = nullptr;
    Text *levelUp = nullptr, *survived = nullptr, *hunger = nullptr, *health = nullptr, *exp = nullptr,
         *level = nullptr, *warning = nullptr;
    SceneObject* player = nullptr;
    PlayerSystem* stats = nullptr;
    MobilePlayerMovement* movement = nullptr;

    static StatsScene Make(Runtime& rt) {
        StatsScene s;
        s.canvas = rt.CreateObject("Canvas");
        s.canvas->AddComponent<Canvas>();
        // Without a parent the object goes under the canvas. Death, info, loading, level-up and
        // warning start hidden, so finding one of them active proves that the stats have shown it.
        auto object = [&](const std::string& name, SceneObject* parent, bool active) {
            SceneObject* o = rt.CreateObject(name);
            o->transform().SetParent(&(parent ? parent : s.canvas)->transform());
            o->SetActive(active);
            return o;
        };
        auto text = [&](const std::string& name, SceneObject* parent = nullptr, bool active = true) {
            return object(name, parent, active)->AddComponent<Text>();
        };
        s.death = object("Death screen", nullptr, false);
        s.survived = text("Survive time", s.death);
        s.damage = object("Damage", nullptr, true);
        s.info = object("Info", nullptr, false);
        s.loading = object("Loading", nullptr, false);
        s.joystick = object("Joystick", nullptr, true);
        s.meatButton = object("Meat", nullptr, true);
        s.meatButton->AddComponent<Button>();
        // A child of the button, so the count disappears together with it.
        s.meat = text("Meat count", s.meatButton);
        s.levelUp = text("Level up", nullptr, false);
        s.hunger = text("Hunger");
        s.health = text("Health");
        s.exp = text("Experience");
        s.level = text("Level");
        s.warning = text("Hunger warning", nullptr, false);

        s.player = rt.CreateObject("Player");
        // The respawn test finds the player by this tag after the scene has been loaded again.
        s.player->tag = "Player";
        s.player->AddComponent<FirstPersonMotor>();
        s.movement = s.player->AddComponent<MobilePlayerMovement>();
        s.stats = s.player->AddComponent<PlayerSystem>();
        // The fields are set before the first frame, because that frame already writes the texts
        // and switches the panels.
        PlayerSystem& p = *s.stats;
        p.ölümui = s.death;
        p.levelupText = s.levelUp;
        p.loadingScreen = s.loading;
        p.hasarpanel = s.damage;
        p.infopanel = s.info;
        p.etSayisiButton = s.meatButton;
        p.sagsuretext = s.survived;
        p.aclikText = s.hunger;
        p.canText = s.health;
        p.expText = s.exp;
        p.seviyeText = s.level;
        p.aclikuyaritext = s.warning;
        p.joystick = s.joystick;
        return s;
    }
};

class PlayerSystemTest : public PlainScene {
protected:
    // Prefs have to be written before this call. The one frame it runs is enough to read them and
    // to fill the HUD.
    void Start() {
        s = StatsScene::Make(rt);
        Step();
    }
    // Steps of the fixed 0.02 s until `seconds` have passed.
    void Run(double seconds) {
        // Adding 0.5 rounds to the nearest step. Without it a quotient that comes out just under
        // 95, as 1.9 / 0.02 may, would be cut to 94 and lose a step.
        for (int i = 0, n = static_cast<int>(seconds / 0.02 + 0.5); i < n; ++i) rt.step(0.02);
    }
    PlayerSystem& P() { return *s.stats; }

    StatsScene s;
};

// With nothing stored, level 0 is raised to 1 and the two meat of the start are added to 0. Giris
// is still 0, which is what brings up the info panel.
TEST_F(PlayerSystemTest, TheFirstRunShowsTheInfoPanelAndGivesTwoMeat) {
    Start();
    EXPECT_EQ(P().seviye, 1);
    EXPECT_EQ(P().tecrübe, 0);
    EXPECT_EQ(P().etsayisi, 2);
    EXPECT_EQ(s.meat->text, "2");
    EXPECT_TRUE(s.info->activeSelf());
    // The scene builds this panel active, so the start itself must have hidden it.
    EXPECT_FALSE(s.damage->activeSelf());
    EXPECT_EQ(P().gereklitecrübe, 100);
    EXPECT_FLOAT_EQ(P().gecicicandusursure, 10);
    EXPECT_EQ(s.health->text, "Health : 100");
    EXPECT_EQ(s.exp->text, "Curr Exp: 0 / 100");
    EXPECT_EQ(s.hunger->text, "Hungry: 50");
    EXPECT_EQ(s.level->text, "Level: 1");
    P().InvokeOperation("InfoPanelKapat");
    EXPECT_FALSE(s.info->activeSelf());
}

// The two meat are added at each start, not just the first: 7 stored become 9. Level 3 needs 3 ×
// 100 = 300 experience.
TEST_F(PlayerSystemTest, ALaterRunRestoresTheStatsWithTwoMoreMeatAndNoInfoPanel) {
    Prefs::SetInt("Seviye", 3);
    Prefs::SetInt("Tecrübe", 250);
    Prefs::SetInt("EtSayisi", 7);
    Prefs::SetInt("Giris", 1);
    Start();
    EXPECT_EQ(P().seviye, 3);
    EXPECT_EQ(P().tecrübe, 250);
    EXPECT_EQ(P().etsayisi, 9);
    EXPECT_EQ(s.meat->text, "9");
    EXPECT_FALSE(s.info->activeSelf());
    EXPECT_EQ(P().gereklitecrübe, 300);
}

// A store written by hand, or by another build, is read as play could have left it: a level with
// no row in the level table would climb every frame (31 became 630 in 600 frames) and be stored.
struct StoredStatsCase {
    const char* name;
    int level, experience, meat;  // as stored
    int playLevel, playExperience, playMeat;  // after the first frame, and for as long as nothing happens
};

class StoredStatsTest : public PlayerSystemTest, public ::testing::WithParamInterface<StoredStatsCase> {};

// Experience is limited by the level it was stored with. At level 12 the table asks for 1200, so
// 1200 or 1000000 both give level 13 with 0 left. Level 30 cannot rise, so 5000 is cut to 2999,
// one below its 3000. Meat must not overflow when the start adds two, and a negative count ends at
// 0, not at 2.
TEST_P(StoredStatsTest, AreClampedToWhatTheLevelTableCanGive) {
    const StoredStatsCase& c = GetParam();
    Prefs::SetInt("Seviye", c.level);
    Prefs::SetInt("Tecrübe", c.experience);
    Prefs::SetInt("EtSayisi", c.meat);
    Prefs::SetInt("Giris", 1);
    Start();
    EXPECT_EQ(P().seviye, c.playLevel);
    EXPECT_EQ(P().tecrübe, c.playExperience);
    EXPECT_EQ(P().etsayisi, c.playMeat);
    EXPECT_EQ(P().gereklitecrübe, 100 * c.playLevel);
    // Ten seconds without any event. A level that climbs by itself would show here, and the quit
    // below would then store it.
    Step(600);
    EXPECT_EQ(P().seviye, c.playLevel);
    EXPECT_EQ(P().tecrübe, c.playExperience);
    rt.Quit();
    Step();
    EXPECT_EQ(Prefs::GetInt("Seviye"), c.playLevel);
    EXPECT_EQ(Prefs::GetInt("Tecrübe"), c.playExperience);
}

INSTANTIATE_TEST_SUITE_P(
    Stats, StoredStatsTest,
    ::testing::Values(StoredStatsCase{"LevelAboveTheTable", 31, 0, 0, 30, 0, 2},  // the level reported climbing
                      StoredStatsCase{"LargestLevel", INT_MAX, 5, 0, 30, 5, 2},
                      StoredStatsCase{"LevelBelowTheTable", -5, 0, 0, 1, 0, 2},
                      StoredStatsCase{"SmallestLevelAndNegativeExperience", INT_MIN, -40, 0, 1, 0, 2},
                      StoredStatsCase{"TopLevelWithTooMuchExperience", 30, 5000, 0, 30, 2999, 2},  // never levels up
                      StoredStatsCase{"ExperienceEarnedInTheFrameItQuit", 12, 1200, 0, 13, 0, 2},
                      StoredStatsCase{"FarTooMuchExperienceGivesOneLevel", 12, 1000000, 0, 13, 0, 2},
                      StoredStatsCase{"LargestMeat", 5, 120, INT_MAX, 5, 120, INT_MAX},  // the start's two fit
                      StoredStatsCase{"MeatJustBelowTheLargest", 5, 120, INT_MAX - 2, 5, 120, INT_MAX},
                      StoredStatsCase{"SmallestMeat", 5, 120, INT_MIN, 5, 120, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The two meat of the start bring -2 to exactly 0, so the button is hidden from the first frame.
TEST_F(PlayerSystemTest, NoMeatHidesTheMeatButton) {
    Prefs::SetInt("EtSayisi", -2);
    Start();
    EXPECT_EQ(P().etsayisi, 0);
    EXPECT_FALSE(s.meatButton->activeSelf());
    P().EtEnvanteri(1);  // a pickup shows it again with its count
    EXPECT_TRUE(s.meatButton->activeSelf());
    EXPECT_EQ(s.meat->text, "1");
    EXPECT_EQ(P().etsayisi, 1);
}

// Two meat from the start and three picked up make the 5 stored. Giris becomes 1, so the next run
// counts as a later one.
TEST_F(PlayerSystemTest, QuittingStoresTheStatsAndEndsTheFirstRun) {
    Start();
    P().tecrübe = 40;
    P().EtEnvanteri(3);
    rt.Quit();
    Step();
    EXPECT_EQ(Prefs::GetInt("Seviye"), 1);
    EXPECT_EQ(Prefs::GetInt("Tecrübe"), 40);
    EXPECT_EQ(Prefs::GetInt("EtSayisi"), 5);
    EXPECT_EQ(Prefs::GetInt("Giris"), 1);
}

// `interval` is the time in seconds between two losses of health while starving.
struct LevelCase {
    int level, needed;
    float interval;
};

class LevelTableTest : public PlayerSystemTest, public ::testing::WithParamInterface<LevelCase> {};

// Both fields are set to -1 first, so a level the table does not know can be told from one that
// sets a value. The experience needed is 100 × level. The interval is 10 for level 1 and 15 for
// level 2; the higher levels tested get 5 × level, such as 85 for 17.
TEST_P(LevelTableTest, EachLevelSetsTheExperienceNeededAndTheStarvationInterval) {
    Start();
    P().gereklitecrübe = -1;
    P().candusursure = -1;
    P().seviye = GetParam().level;
    P().InvokeOperation("SeviyeSistemi");
    EXPECT_EQ(P().gereklitecrübe, GetParam().needed);
    EXPECT_FLOAT_EQ(P().candusursure, GetParam().interval);
}

// Outside 1..30 the table changes nothing (-1 stays).
INSTANTIATE_TEST_SUITE_P(Levels, LevelTableTest,
                         ::testing::Values(LevelCase{1, 100, 10}, LevelCase{2, 200, 15}, LevelCase{3, 300, 15},
                                           LevelCase{4, 400, 20}, LevelCase{5, 500, 25}, LevelCase{17, 1700, 85},
                                           LevelCase{30, 3000, 150}, LevelCase{0, -1, -1},
                                           LevelCase{31, -1, -1}, LevelCase{-3, -1, -1}));

TEST_F(PlayerSystemTest, EnoughExperienceRaisesTheLevelOncePerFrameAndShowsTheMessageForTwoSeconds) {
    Start();
    P().TecrübeKazan(250);  // more than two levels' worth
    Step();
    EXPECT_EQ(P().seviye, 2);
    EXPECT_EQ(P().tecrübe, 0);  // the rest is lost
    EXPECT_EQ(P().gereklitecrübe, 200);
    EXPECT_FLOAT_EQ(P().candusursure, 15);        // the new interval, once
    EXPECT_FLOAT_EQ(P().gecicicandusursure, 10);  // restarts keep the start-time interval
    EXPECT_TRUE(s.levelUp->Object().activeSelf());
    Step();
    EXPECT_EQ(P().seviye, 2);
    Run(1.9);
    EXPECT_TRUE(s.levelUp->Object().activeSelf());
    Run(0.2);
    EXPECT_FALSE(s.levelUp->Object().activeSelf());
}

TEST_F(PlayerSystemTest, ExperienceStopsGrowingAtLevelThirty) {
    Start();
    P().seviye = 29;
    // The level was set by hand, so the table has to be applied before the experience is added;
    // otherwise the needed amount would still be that of level 1.
    P().SeviyeSistemi();
    P().TecrübeKazan(2900);
    Step();
    EXPECT_EQ(P().seviye, 30);
    EXPECT_EQ(P().gereklitecrübe, 3000);
    // At level 30 the gain is ignored altogether: the experience stays at 0 and does not fill up
    // towards 3000.
    P().TecrübeKazan(100000);
    Step(3);
    EXPECT_EQ(P().tecrübe, 0);
    EXPECT_EQ(P().seviye, 30);
}

// From 50 the hunger goes to 70 at 50 s, 90 at 100 s and 110 at 150 s. The last value is past the
// limit of 100 from which the player starves, so the warning is up.
TEST_F(PlayerSystemTest, HungerGrowsByTwentyEveryFiftySeconds) {
    Start();
    Run(49.9);
    EXPECT_EQ(P().aclik, 50);
    Run(0.2);
    EXPECT_EQ(P().aclik, 70);
    Run(100);
    EXPECT_EQ(P().aclik, 110);  // 150 s in
    EXPECT_TRUE(s.warning->Object().activeSelf());
    EXPECT_EQ(s.warning->text, "You must feed yourself!");
}

// A meal takes 10 off the hunger and gives 5 health. Health runs 100, 85, 70, then 80 after two
// meals, 65 after the next loss and 70 after the third meal. A hunger of exactly 100 still
// starves, 90 does not. The whole test takes about 45 s, so the hunger tick at 50 s cannot disturb
// it.
TEST_F(PlayerSystemTest, StarvingAtLevelOneCostsFifteenHealthEveryTenSecondsUntilFed) {
    Start();
    P().EtEnvanteri(5);
    P().aclik = 120;
    Run(9.9);
    EXPECT_EQ(P().can, 100);
    Run(0.2);
    EXPECT_EQ(P().can, 85);
    Run(10);
    EXPECT_EQ(P().can, 70);
    EXPECT_TRUE(s.warning->Object().activeSelf());
    P().EtYe();  // 110: still starving
    P().EtYe();  // 100: still starving
    EXPECT_EQ(P().can, 80);
    Run(10);
    EXPECT_EQ(P().can, 65);
    P().EtYe();  // 90: fed
    Step();
    EXPECT_FALSE(s.warning->Object().activeSelf());
    Run(15);  // before the next hunger tick at 50 s
    EXPECT_EQ(P().can, 70);
}

// `hunger` and `health` are set just before the meal, the other two are expected right after it.
struct EatCase {
    const char* name;
    int hunger, health;
    int hungerAfter, healthAfter;
};

class EatTest : public PlayerSystemTest, public ::testing::WithParamInterface<EatCase> {};

// A hunger of 0 stays 0, but any value above it loses the full 10, so 5 becomes -5. Health has no
// upper limit at 100: a meal at full health gives 105. The start's two meat leave one.
TEST_P(EatTest, EatingCostsOneMeatAndFeedsAndHeals) {
    const EatCase& c = GetParam();
    Start();
    P().aclik = c.hunger;
    P().can = c.health;
    P().InvokeOperation("EtYe");
    EXPECT_EQ(P().aclik, c.hungerAfter);
    EXPECT_EQ(P().can, c.healthAfter);
    EXPECT_EQ(P().etsayisi, 1);
    EXPECT_EQ(s.meat->text, "1");
    EXPECT_FALSE(s.joystick->activeSelf());  // hidden while the button is held
    P().InvokeOperation("EtYeBirak");
    EXPECT_TRUE(s.joystick->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Cases, EatTest,
                         ::testing::Values(EatCase{"NotHungry", 0, 50, 0, 55}, EatCase{"Peckish", 5, 50, -5, 55},
                                           EatCase{"FullHealth", 40, 100, 30, 105},
                                           EatCase{"Starving", 130, 10, 120, 15}),
                         [](const auto& info) { return std::string(info.param.name); });

// Eating needs both a count above 0 and a text that reads as a whole number above 0. "0" and "-1"
// are numbers and refuse quietly, while "x", the empty text and "2.5" are no whole numbers and log
// one error. In none of the cases may hunger, health, meat, text or joystick change.
TEST_F(PlayerSystemTest, NoMeatOrAMeatTextThatIsNoNumberEatsNothing) {
    Start();
    struct Case {
        int meat;
        const char* text;
        bool logged;
    };
    for (const Case& c : {Case{0, "3", false}, Case{3, "0", false}, Case{3, "-1", false}, Case{3, "x", true},
                          Case{3, "", true}, Case{3, "2.5", true}}) {
        P().etsayisi = c.meat;
        P().aclik = 50;
        P().can = 60;
        s.meat->text = c.text;
        // Made anew for each case, so the error count belongs to this case alone.
        LogCapture log;
        P().EtYe();
        EXPECT_EQ(P().etsayisi, c.meat) << c.text;
        EXPECT_EQ(P().aclik, 50) << c.text;
        EXPECT_EQ(P().can, 60) << c.text;
        EXPECT_EQ(s.meat->text, c.text);
        EXPECT_TRUE(s.joystick->activeSelf());
        EXPECT_EQ(log.Count(LogLevel::Error), c.logged ? 1u : 0u) << c.text;
    }
}

// Panel and jump flag both end one second after the hit, so the checks lie at 0.9 s and 1.1 s. The
// three rounds take 3.3 s together, too short for hunger or starvation to change the health as
// well.
TEST_F(PlayerSystemTest, DamageJumpsAndShowsTheDamagePanelForOneSecond) {
    Start();
    FirstPersonMotor* motor = s.player->GetComponent<FirstPersonMotor>();
    for (int amount : {5, 10, 1}) {
        const int before = P().can;
        P().HasarAl(amount);
        EXPECT_EQ(P().can, before - amount);
        EXPECT_TRUE(s.damage->activeSelf());
        EXPECT_TRUE(motor->inputJump);
        Run(0.9);
        EXPECT_TRUE(s.damage->activeSelf());
        Run(0.2);
        EXPECT_FALSE(s.damage->activeSelf());
        EXPECT_FALSE(motor->inputJump);
    }
}

// The time is cut to whole seconds, so about 12.5 s read as 12. The meat and Giris are stored at
// the death itself; the test never quits, yet both are already in Prefs.
TEST_F(PlayerSystemTest, DeathShowsTheScreenEveryFrameAndTakesTheMeat) {
    Start();
    Run(12.5);
    P().HasarAl(100);
    Step();
    EXPECT_TRUE(s.death->activeSelf());
    EXPECT_EQ(s.survived->text, "Total Survive Time: 12 Seconds");
    EXPECT_EQ(P().etsayisi, 0);
    EXPECT_FALSE(s.meatButton->activeSelf());
    EXPECT_EQ(Prefs::GetInt("EtSayisi"), 0);
    EXPECT_EQ(Prefs::GetInt("Giris"), 1);
    P().EtEnvanteri(2);  // a pickup while dead is taken again in the next frame
    EXPECT_TRUE(s.meatButton->activeSelf());
    Step();
    EXPECT_EQ(P().etsayisi, 0);
    EXPECT_FALSE(s.meatButton->activeSelf());
    Run(5);
    EXPECT_EQ(s.survived->text, "Total Survive Time: 12 Seconds");  // time stops at death
    EXPECT_TRUE(s.death->activeSelf());
}

// With no death screen set, none of the death steps run: health is 0, but the meat stays at 2 and
// Giris is not written. The button still follows the count.
TEST_F(PlayerSystemTest, WithoutADeathScreenOnlyTheMeatButtonFollowsTheCount) {
    Start();
    P().ölümui = nullptr;
    P().can = 0;
    Step();
    EXPECT_EQ(P().etsayisi, 2);
    EXPECT_TRUE(s.meatButton->activeSelf());
    EXPECT_EQ(Prefs::GetInt("Giris"), 0);
    P().etsayisi = 0;
    Step();
    EXPECT_FALSE(s.meatButton->activeSelf());
}

// AclikGider takes 50 down to 20 and leaves a hunger of 0 as it is. CanKazan goes past 100, and
// SusuzlukGider changes neither health nor hunger.
TEST_F(PlayerSystemTest, OperationsWithoutCallersInTheGameActAsNamed) {
    Start();
    P().AclikGider(30);
    EXPECT_EQ(P().aclik, 20);
    P().aclik = 0;
    P().AclikGider(30);
    EXPECT_EQ(P().aclik, 0);
    P().CanKazan(7);
    EXPECT_EQ(P().can, 107);
    P().SusuzlukGider(50);
    EXPECT_EQ(P().can, 107);
    EXPECT_EQ(P().aclik, 0);
}

// One missing text stops the update of the others too, so the health text keeps its 100 although
// the value is 42.
TEST_F(PlayerSystemTest, MissingHudTextsSkipTheHudUpdate) {
    Start();
    P().expText = nullptr;
    P().can = 42;
    Step();
    EXPECT_EQ(s.health->text, "Health : 100");
}

// A cycle waits 1 s, asks for creatures, then waits 4 s more before the next may begin. Run counts
// real time here. If the waits followed game time, the check at 1.18 s would find just 0.59 s
// passed and no request yet.
TEST_F(PlayerSystemTest, TheWatcherAsksForCreaturesEveryFiveRealSecondsWhileEitherKindIsScarce) {
    Time::timeScale = 0.5;  // real-time waits: game time runs at half speed
    Start();
    const int atStart = s.movement->dogmaCagrisi;  // the movement's own start request
    EXPECT_EQ(atStart, 1);
    Run(0.06);  // the first fixed step starts a cycle, about 0.06 s of real time in
    EXPECT_FALSE(P().newflag);
    Run(0.9);  // 0.98 s: not yet 1 s of real time since the cycle began
    EXPECT_EQ(s.movement->dogmaCagrisi, atStart);
    Run(0.2);  // 1.18 s
    EXPECT_EQ(s.movement->dogmaCagrisi, atStart + 1);
    EXPECT_FALSE(P().newflag);  // 4 s more before the next cycle may begin
    Run(4.7);  // 5.88 s: the next cycle began at about 5.1 s and waits its 1 s
    EXPECT_EQ(s.movement->dogmaCagrisi, atStart + 1);
    Run(0.4);  // 6.28 s
    EXPECT_EQ(s.movement->dogmaCagrisi, atStart + 2);
}

// Thirty of a kind are enough and 29 are not. While both kinds are complete no cycle starts, so
// newflag stays true and the one request counted is the movement's own. Taking away a single tame
// creature is enough to start a cycle, whose request comes after its 1 s wait.
TEST_F(PlayerSystemTest, EnoughCreaturesOfBothKindsStopTheWatcher) {
    for (int i = 0; i < 30; ++i) {
        rt.CreateObject("tame")->tag = "Evcil";
        rt.CreateObject("hostile")->tag = "Saldirgan";
    }
    Start();
    Run(10);
    EXPECT_TRUE(P().newflag);
    EXPECT_EQ(P().evcil.size(), 30u);
    EXPECT_EQ(P().saldirgan.size(), 30u);
    EXPECT_EQ(s.movement->dogmaCagrisi, 1);
    Destroy(P().evcil.back());  // 29 tame: scarce again
    Run(1.1);
    EXPECT_EQ(s.movement->dogmaCagrisi, 2);
}

TEST_F(PlayerSystemTest, RespawnAsksForAnAdvertShowsTheLoadingScreenAndReloadsTheGameScene) {
    // The two empty scenes come first so that the game scene gets index 2, the one the respawn is
    // expected to load.
    rt.RegisterScene("Intro", [](Runtime&) {});
    rt.RegisterScene("Menu", [](Runtime&) {});
    rt.RegisterScene("Sahne1", [](Runtime& r) { StatsScene::Make(r); });
    // This test does not call Start, so the fixture's `s` stays empty and P() must not be used.
    // The stats are looked up by tag instead.
    rt.LoadSceneNow(2);
    Step();
    PlayerSystem* first = FindWithTag("Player")->GetComponent<PlayerSystem>();
    // `first` is a plain pointer and must not be used once the scene is replaced. This reference
    // turns false when the object is gone, which shows that the old player was really removed.
    const ObjectRef firstPlayer(&first->Object());
    first->seviye = 3;
    first->tecrübe = 10;
    rt.Quit();  // the stored stats are those of the last quit
    Step();
    // Health falls to -100, which counts as death like 0 does. The meat is stored as 0 at that
    // moment, so the two found after the respawn are those of the new start.
    first->HasarAl(200);
    Step();
    ASSERT_TRUE(first->ölümui->activeSelf());
    const int adverts = Adverts::RequestCount();
    first->InvokeOperation("Respawn");
    EXPECT_EQ(Adverts::RequestCount(), adverts + 1);
    EXPECT_TRUE(first->loadingScreen->activeSelf());
    Step();  // the scene is loaded again at the end of the frame
    EXPECT_EQ(rt.ActiveSceneIndex(), 2);
    Step();
    PlayerSystem* again = FindWithTag("Player")->GetComponent<PlayerSystem>();
    EXPECT_FALSE(firstPlayer);
    EXPECT_EQ(again->seviye, 3);
    EXPECT_EQ(again->tecrübe, 10);
    EXPECT_EQ(again->etsayisi, 2);  // the meat went at death
    EXPECT_EQ(again->can, 100);
    EXPECT_FALSE(again->ölümui->activeSelf());
}

// A name that is no longer registered would leave its button without effect, and the compiler
// cannot notice it.
TEST_F(PlayerSystemTest, EveryButtonOperationCanBeCalledByName) {
    Start();
    for (const char* op : {"HasarAlZipla", "DisableEt", "EtYe", "EtYeBirak", "SeviyeSistemi", "InfoPanelKapat",
                           "LevelKapat", "Respawn"})
        EXPECT_TRUE(P().HasOperation(op)) << op;
}

}  // namespace
}  // namespace kv
