// The meat pickup taken by a pointer press on its collider, and creatures on generated terrain:
// landing on its surface, and a wolf chasing the player across it.
#include <gtest/gtest.h>

#include <set>

#include "platform/Input.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"
#include "tests/creatures/CreatureFixtures.h"

namespace kv::creaturetest {
namespace {

// Drives the meat pickup through real pointer input, then lets creatures loose on generated
// ground. Press feeds a pointer down and up with a step after each; the UI gets the chance to take
// the press, and otherwise it reaches the meat's collider through the main camera and raises
// etsayisi in stats. The terrain tests compare where creatures come to rest with the column
// heights from SurfaceY, and let a wounded wolf cross that ground to the player.
class PickupTest : public CreatureWorld {
protected:
    void SetUp() override {
        // Input is static and outlives a test, so it is cleared here and in TearDown to keep a
        // held pointer from leaking into the next one.
        Input::Reset();
        Screen::width = 1280, Screen::height = 720;
        rt.AddService(&input);
        rt.AddService(&ui);
        StartFloor();
        MakePlayer({0, 3, 0});
        SceneObject* cam = rt.CreateObject("Main Camera");
        // Level with the meat that tests drop at (0, 3, 4), so a press at the middle of the screen
        // points straight at it.
        cam->transform().SetPosition({0, 3, 0});
        Camera::main = cam->AddComponent<Camera>();
        Fixed();
    }
    void TearDown() override { Input::Reset(); }
    void Press(glm::vec2 at) {
        Input::FeedPointerDown(0, at);
        // Down and up are each followed by their own step, so they are never merged into one
        // frame.
        Fixed();
        Input::FeedPointerUp(0, at);
        Fixed();
    }
    SceneObject* Drop(glm::vec3 at) {
        SceneObject* m = Clone(*meat, at, glm::quat(1, 0, 0, 0));
        Fixed();
        return m;
    }
    const glm::vec2 centre{640, 360};
    InputService input;
    UiSystem ui;
};

TEST_F(PickupTest, APressOnTheMeatAddsOneOrTwoOnceAndRemovesIt) {
    std::set<int> seen;
    // The amount is random, so one drop proves little. If both amounts are equally likely, twelve
    // drops all giving the same one happens about once in 2048 runs.
    for (int i = 0; i < 12; ++i) {
        ObjectRef m(Drop({0, 3, 4}));
        const int before = stats->etsayisi;
        Press(centre);
        EXPECT_FALSE(m);
        const int added = stats->etsayisi - before;
        EXPECT_TRUE(added == 1 || added == 2) << added;
        seen.insert(added);
        Press(centre);  // nothing left there
        EXPECT_EQ(stats->etsayisi, before + added);
    }
    EXPECT_EQ(seen, (std::set<int>{1, 2}));
}

TEST_F(PickupTest, TakingItTwiceInOneFrameCountsOnce) {
    SceneObject* m = Drop({0, 3, 4});
    auto* item = m->GetComponent<ItemYonetimi>();
    const int before = stats->etsayisi;
    item->EnvantereEkle();
    // No step runs between the two calls, so the object has not gone yet and the item itself must
    // refuse the second. The total may rise by one addition only, whose size is in sonEklenen.
    item->EnvantereEkle();
    EXPECT_EQ(stats->etsayisi, before + item->sonEklenen);
}

TEST_F(PickupTest, APressTheUiTakesOrOneBesideTheMeatLeavesIt) {
    SceneObject* canvas = rt.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    SceneObject* b = rt.CreateObject("Eat button");
    b->transform().SetParent(&canvas->transform());
    // Both anchors are the corner, so the offsets are plain pixels: from (600, 320) to (680, 400),
    // covering the middle of the screen.
    b->AddComponent<Button>()->SetRect({0, 0}, {0, 0}, centre - glm::vec2(40), centre + glm::vec2(40));
    ObjectRef m(Drop({0, 3, 4}));
    const int before = stats->etsayisi;
    Press(centre);
    EXPECT_TRUE(m);
    Press({100, 100});
    EXPECT_TRUE(m);
    // With the button hidden the same press goes through, which shows that the button was what
    // held it back.
    b->SetActive(false);
    Press(centre);
    EXPECT_FALSE(m);
    EXPECT_GT(stats->etsayisi, before);
}

TEST_F(PickupTest, ThroughALookAreaThePressStillReachesTheMeat) {
    SceneObject* canvas = rt.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    SceneObject* look = rt.CreateObject("Look");
    look->transform().SetParent(&canvas->transform());
    // Anchors from 0 to 1 with zero offsets stretch the area over the whole canvas, so the press
    // surely lands on it.
    look->AddComponent<LookArea>()->SetRect({0, 0}, {1, 1}, {0, 0}, {0, 0});
    ObjectRef m(Drop({0, 3, 4}));
    Press(centre);
    EXPECT_FALSE(m);
}

// ---- generated terrain ----------------------------------------------------------------------

class TerrainTest : public CreatureWorld {};

TEST_F(TerrainTest, CreaturesDroppedOverGeneratedTerrainLandOnItsSurface) {
    StartFloor(true);
    const float top = 6 * S - 1;
    std::vector<std::pair<YaratikYonetimi*, glm::ivec2>> dropped;
    // The stride of 7 makes x odd and even by turns (3, 10, 17), so tame and hostile creatures
    // alternate. The added 0.5 drops each over the middle of its column.
    for (int x = 3; x < 2 * S; x += 7)
        for (int z = 3; z < 2 * S; z += 9) {
            const float surface = SurfaceY(x, z, static_cast<int>(top));
            ASSERT_GT(surface, 0);
            dropped.emplace_back(Spawn(x % 2 ? tame : hostile, {x + 0.5f, surface + 12, z + 0.5f}), glm::ivec2(x, z));
        }
    MakePlayer({200, 90, 200});
    Seconds(7);
    for (auto& [c, cell] : dropped) {
        EXPECT_TRUE(c->kontrol->isGrounded()) << cell.x << "," << cell.y;
        EXPECT_TRUE(Shown(c));
        // It stands on the highest column under its capsule.
        float highest = -1e9f;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dz = -1; dz <= 1; ++dz)
                highest = std::max(highest, SurfaceY(cell.x + dx, cell.y + dz, static_cast<int>(top)));
        // The position is the middle of the body, so half its height is taken off to get the feet.
        const float feet = Pos(c).y - kHalfHeight;
        EXPECT_GE(feet, SurfaceY(cell.x, cell.y, static_cast<int>(top)) - 0.05f) << cell.x << "," << cell.y;
        // The capsule may rest on the edge of a higher neighbour, so the upper limit is the
        // highest of the nine columns while the lower limit is its own.
        EXPECT_LE(feet, highest + 0.05f) << cell.x << "," << cell.y;
    }
}

TEST_F(TerrainTest, AProvokedWolfCrossesGeneratedTerrainToThePlayerAndBites) {
    StartFloor(true);
    const int top = 6 * S - 1;
    const float start = SurfaceY(4, 4, top);
    YaratikYonetimi* wolf = Spawn(hostile, {4.5f, start + 10, 4.5f});
    const float goal = SurfaceY(24, 20, top);
    MakePlayer({24.5f, goal + 1.1f, 20.5f});
    Seconds(6.5);
    ASSERT_TRUE(wolf->kontrol->isGrounded());
    // Provokes the wolf through real damage instead of setting the flag.
    wolf->HasarAl(30);
    // The straight way is about 25.6 units, and four bites a second apart must fit in as well,
    // which leaves roughly eight seconds for the run.
    Seconds(12);
    const float d = glm::distance(Pos(wolf), player->transform().position());
    EXPECT_LT(d, OyuncuTakipEt::kStopDistance);
    EXPECT_GT(wolf->takipet->isirmaSayisi, 3);
    EXPECT_LT(stats->can, 100);
}

}  // namespace
}  // namespace kv::creaturetest
