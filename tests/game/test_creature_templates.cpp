// The nine box-built creature templates and the meat pickup: names, tags, parts, colours and
// proportions, the components the behaviour needs, the movement's fields, and a copy that lands.
#include <gtest/gtest.h>

#include <set>

#include "creatures/BacakSallama.h"
#include "creatures/ItemYonetimi.h"
#include "creatures/OyuncuTakipEt.h"
#include "creatures/YaratikYonetimi.h"
#include "game/CreatureTemplates.h"
#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/PhysicsWorld.h"
#include "player/MobilePlayerMovement.h"

namespace kv {
namespace {

// Builds the creature templates in a small runtime with physics and checks them from the parts up
// to the behaviour. The first tests look at the templates themselves: names, tags, components, and
// whether the kinds can be told apart. The next checks that they reach the fields of the player's
// movement. The last clones one, steps the clock and watches it land, run and stop. The order of
// kKinds, of All() and of the movement's fields has to agree, because they are compared by
// position.
struct Expected {
    const char* name;
    const char* tag;
};
// Row i is compared with All()[i], so a creature that moves in one list has to move in the other.
const Expected kKinds[] = {{"Sheep", "Evcil"}, {"Wolf", "Saldirgan"},   {"Zombie", "Saldirgan"},
                           {"Cow", "Evcil"},   {"Spider", "Saldirgan"}, {"Pig", "Evcil"},
                           {"Goat", "Evcil"},  {"Chicken", "Evcil"},    {"Skeleton", "Saldirgan"}};

struct TemplatesTest : testing::Test {
    Runtime rt;
    // It is built from rt, so rt must be declared before it; members are destroyed in reverse
    // order, which keeps rt alive for as long as the physics world.
    PhysicsWorld physics{rt};
};

TEST_F(TemplatesTest, NineCreaturesWithTheirNamesTagsAndEveryComponentOfTheBehaviour) {
    const CreatureTemplates t = MakeCreatureTemplates(rt);
    const auto all = t.All();
    for (std::size_t i = 0; i < all.size(); ++i) {
        SceneObject* c = all[i];
        ASSERT_TRUE(c);
        EXPECT_TRUE(c->IsTemplate());
        EXPECT_EQ(c->name, kKinds[i].name);
        EXPECT_EQ(c->tag, kKinds[i].tag);
        EXPECT_TRUE(c->GetComponent<CharacterController>()) << c->name;
        auto* trigger = c->GetComponent<BoxCollider>();
        ASSERT_TRUE(trigger) << c->name;
        EXPECT_TRUE(trigger->isTrigger);
        EXPECT_TRUE(c->GetComponent<Animator>());
        EXPECT_TRUE(c->GetComponent<OyuncuTakipEt>());
        EXPECT_TRUE(c->GetComponent<BacakSallama>());
        auto* voice = c->GetComponent<AudioSource>();
        ASSERT_TRUE(voice);
        EXPECT_TRUE(voice->clip && !voice->clip->Empty()) << c->name;
        EXPECT_FALSE(voice->enabled);
        auto* y = c->GetComponent<YaratikYonetimi>();
        ASSERT_TRUE(y);
        // The creatures share one meat template, so the pointers themselves are compared.
        EXPECT_EQ(y->düsürülecekitem, t.et);
        ASSERT_TRUE(y->raypos);
        // The marker has to hang directly under its own creature. The copy test below relies on
        // this to tell a copy's marker from the template's.
        EXPECT_EQ(y->raypos->transform().Parent(), &c->transform());
        EXPECT_GE(c->GetComponentsInChildren<Renderer>().size(), 6u) << c->name;
    }
    ASSERT_TRUE(t.et);
    EXPECT_TRUE(t.et->GetComponent<ItemYonetimi>());
    EXPECT_TRUE(t.et->GetComponent<BoxCollider>());
    EXPECT_FALSE(t.et->GetComponentsInChildren<Renderer>().empty());
}

// Told apart at a glance: no two share their set of colours, and sizes differ.
TEST_F(TemplatesTest, EachKindHasItsOwnColoursAndProportions) {
    const CreatureTemplates t = MakeCreatureTemplates(rt);
    std::set<std::vector<float>> palettes;
    std::set<std::pair<int, int>> shapes;
    for (SceneObject* c : t.All()) {
        // The set sorts the colours and drops repeats, so neither the order of the parts nor their
        // number affects the comparison.
        std::set<std::vector<float>> colours;
        int legs = 0;
        for (Renderer* r : c->GetComponentsInChildren<Renderer>()) {
            const glm::vec4 k = r->materials.at(0).color;
            colours.insert({k.r, k.g, k.b});
            // rfind with start 0 tests for a name that begins with "Bacak"; the result counts as 0
            // or 1.
            legs += r->Object().name.rfind("Bacak", 0) == 0;
        }
        std::vector<float> flat;
        for (const auto& k : colours) flat.insert(flat.end(), k.begin(), k.end());
        palettes.insert(flat);
        auto* cc = c->GetComponent<CharacterController>();
        // Sizes are cut to hundredths and the leg count is packed in front of the radius: 4 legs
        // with radius 0.5 give 4050. Kinds that differ by less than a hundredth would count as the
        // same shape.
        shapes.insert({static_cast<int>(cc->height * 100), legs * 1000 + static_cast<int>(cc->radius * 100)});
        EXPECT_TRUE(legs == 2 || legs == 4 || legs == 8) << c->name;
    }
    // Equal entries merge in a set, so a size of nine proves that no two creatures coincide.
    EXPECT_EQ(palettes.size(), 9u);
    EXPECT_EQ(shapes.size(), 9u);
}

TEST_F(TemplatesTest, AddingThemFillsTheNineFieldsOfThePlayersMovement) {
    SceneObject* player = rt.CreateTemplate("Player");
    auto* m = player->AddComponent<MobilePlayerMovement>();
    const CreatureTemplates t = AddCreatureTemplates(rt, *player);
    const std::array<SceneObject*, 9> fields = {m->kuzu, m->kurt, m->zombi, m->inek, m->örümcek,
                                                m->domuz, m->keci, m->tavuk, m->iskelet};
    // Comparing whole arrays also catches two creatures that were put into each other's fields.
    EXPECT_EQ(fields, t.All());
    // An object without the movement component must give exactly one logged error and no crash.
    SceneObject* bare = rt.CreateTemplate("Bare");
    LogCapture log;
    AddCreatureTemplates(rt, *bare);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

TEST_F(TemplatesTest, ACopyFindsItsOwnMarkerFallsAndSwingsItsLegsWhileRunning) {
    SceneObject* floor = rt.CreateObject("floor");
    auto* box = floor->AddComponent<BoxCollider>();
    // The box is one unit high around the origin, so its top lies at 0.5, the height the feet are
    // compared with below.
    box->size = {40, 1, 40};
    const CreatureTemplates t = MakeCreatureTemplates(rt);
    SceneObject* cow = rt.Clone(*t.inek, {0, 10, 0}, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(cow->name, "Cow(Clone)");
    auto* y = cow->GetComponent<YaratikYonetimi>();
    EXPECT_EQ(y->raypos->transform().Parent(), &cow->transform());
    // Five steps are 0.1 simulated seconds, in which the copy must get from height 10 to standing
    // on the floor.
    for (int i = 0; i < 5; ++i) rt.step(0.02);
    EXPECT_TRUE(cow->GetComponent<CharacterController>()->isGrounded());
    // The position is taken as the middle of the controller, so half its height is subtracted to
    // get the feet.
    const float feet = cow->transform().position().y - cow->GetComponent<CharacterController>()->height / 2;
    EXPECT_NEAR(feet, 0.5f, 0.05f);
    auto* legs = cow->GetComponent<BacakSallama>();
    EXPECT_EQ(legs->LegCount(), 4u);
    EXPECT_EQ(legs->Angle(0), 0);
    y->HasarAl(10);  // flees: "Kosu" is on while it runs
    y->KacisBaslat(1);
    for (int i = 0; i < 5; ++i) rt.step(0.02);
    EXPECT_TRUE(cow->GetComponent<Animator>()->GetBool("Kosu"));
    // Without this check the two comparisons below would also pass with all the legs at rest.
    EXPECT_NE(legs->Angle(0), 0);
    EXPECT_EQ(legs->Angle(0), -legs->Angle(1));  // the diagonal pairs swing opposite
    EXPECT_EQ(legs->Angle(0), legs->Angle(3));
    // These 80 steps add 1.6 simulated seconds.
    for (int i = 0; i < 80; ++i) rt.step(0.02);  // the flight is over
    EXPECT_FALSE(cow->GetComponent<Animator>()->GetBool("Kosu"));
    // The leg only has to come within 0.5 of its rest angle, not reach exactly zero.
    EXPECT_NEAR(legs->Angle(0), 0, 0.5f);
}

}  // namespace
}  // namespace kv
