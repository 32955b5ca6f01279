// Creatures and the ground: a flight over the terraces of generated terrain runs as far as on a
// flat floor (a step down is a drop, not a launch), a creature inside a block is lifted out once
// its column is loaded, one left in the air is put down on the ground, and a hidden chaser shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/creatures/CreatureFixtures.h"

namespace kv::creaturetest {
namespace {

float Flat(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

struct FlightCase {
    int seed;
    int minFree;  // creatures that run their whole flight without anything in the way
};

class FlightOnTerrainTest : public CreatureWorld, public ::testing::WithParamInterface<FlightCase> {};

// 32 tame creatures settle on the terraced hills, are hit once and flee for 6 s (0.1 per fixed
// step, 299 steps along +z once the first has turned them: 29.9 on a flat floor). With these
// seeds the land falls towards +z terrace by terrace over the whole area; a rise stops a flight
// (the creatures' own climb rules look towards the world origin, not ahead).
TEST_P(FlightOnTerrainTest, EveryGroundedFlightRunsAsFarAsOnAFlatFloorUnlessSomethingStopsIt) {
    Engine::WorldSeed = GetParam().seed;
    StartFloor(true);
    MakePlayer({200, 90, 200});
    const int top = 6 * S - 1;
    std::vector<YaratikYonetimi*> flock;
    for (int x = -12; x <= 44; x += 8)
        for (int z = -12; z <= 12; z += 8) {
            const float surface = SurfaceY(x, z, top);
            ASSERT_GT(surface, 0);
            flock.push_back(Spawn(tame, {x + 0.3f, surface + 3, z + 0.3f}));
        }
    Seconds(6.5);
    std::vector<glm::vec3> start;
    int settled = 0;
    for (YaratikYonetimi* c : flock) {
        settled += c->kontrol->isGrounded();
        c->HasarAl(30);
        c->KacisBaslat(YaratikYonetimi::kFleeSeconds);  // as the swing does
        start.push_back(Pos(c));
    }
    EXPECT_EQ(settled, static_cast<int>(flock.size()));
    std::vector<glm::vec3> last = start;
    std::vector<bool> stopped(flock.size(), false);
    for (int step = 0; step < 320; ++step) {
        Fixed();
        for (std::size_t i = 0; i < flock.size(); ++i) {
            const glm::vec3 p = Pos(flock[i]);
            // Running on, it covers its 0.1 a step; less is a wall or another creature in its way,
            // more is a throw along the slope of an edge.
            if (flock[i]->kac != 0 && Flat(p, last[i]) < 0.05f) stopped[i] = true;
            EXPECT_LE(Flat(p, last[i]), YaratikYonetimi::kFleeSpeed + 0.01f) << "creature " << i << " step " << step;
            last[i] = p;
        }
    }
    constexpr float kFlatFlight = 29.9f, kSlack = 3;
    int grounded = 0, free = 0;
    for (std::size_t i = 0; i < flock.size(); ++i) {
        const float flight = Flat(Pos(flock[i]), start[i]);
        if (!flock[i]->kontrol->isGrounded()) continue;
        ++grounded;
        EXPECT_LE(flight, kFlatFlight + kSlack) << "creature " << i;
        if (stopped[i]) continue;
        ++free;
        EXPECT_GE(flight, kFlatFlight - kSlack) << "creature " << i;
    }
    EXPECT_GE(grounded, 28);  // a climb can leave one in the air beside a rise
    EXPECT_GE(free, GetParam().minFree);
}

INSTANTIATE_TEST_SUITE_P(Seeds, FlightOnTerrainTest,
                         ::testing::Values(FlightCase{5, 24}, FlightCase{11, 16}, FlightCase{31337, 24}),
                         [](const auto& info) { return "Seed" + std::to_string(info.param.seed); });

class GroundTest : public CreatureWorld {
protected:
    void SetUp() override {
        StartFloor();
        MakePlayer({40, 1.5f, 40});
    }
};

TEST_F(GroundTest, ACreatureInsideABlockIsLiftedOntoTheFirstCellsThatFitItAndShows) {
    // A pillar 3 high with a one-cell gap above its second block: too low for the creature.
    for (int y : {1, 2, 4}) SetBlock(12, y, 12);
    YaratikYonetimi* c = Settled(tame, {20, 0, 12});
    c->transform().SetPosition({12, 2, 12});  // inside the pillar
    Fixed();
    EXPECT_NEAR(Pos(c).y - kHalfHeight, 4.5f, 0.1f);  // on top, not in the gap
    EXPECT_TRUE(c->kontrol->isGrounded());
    Fixed();
    EXPECT_TRUE(Shown(c));
    const glm::vec3 on = Pos(c);
    Fixed(60);
    EXPECT_EQ(Pos(c), on);  // and stays there
}

TEST_F(GroundTest, ABuriedCreatureWaitsUntilItsColumnIsLoaded) {
    YaratikYonetimi* c = Settled(tame, {20, 0, 12});
    for (int y = 1; y < S; ++y) SetBlock(20, y, 12);  // solid to the top of the floor's chunks
    Fixed();
    const glm::vec3 buried(20, 5, 12);
    c->transform().SetPosition(buried);
    Fixed(30);
    EXPECT_EQ(Pos(c), buried);  // the chunk above is not there yet
    SpawnBox({1, 1, 0}, {1, 1, 0});  // loaded now, with its own bottom layer of blocks
    Fixed();
    EXPECT_NEAR(Pos(c).y - kHalfHeight, S + 0.5f, 0.1f);
    EXPECT_TRUE(c->kontrol->isGrounded());
}

TEST_F(GroundTest, ACreatureStandingStillInTheAirIsPutDownOnTheGroundAndShows) {
    YaratikYonetimi* c = Settled(tame, {20, 0, 12});
    SetBlock(20, 1, 14);  // a block under the next spot
    Fixed();
    c->transform().SetPosition({20, 9, 14});
    Fixed();
    EXPECT_NEAR(Pos(c).y - kHalfHeight, 1.5f, 0.1f);  // on the block
    EXPECT_TRUE(c->kontrol->isGrounded());
    // Ground taken away from under it: it is put down within the next check.
    SetBlock(20, 1, 14, 0);
    Fixed(YaratikYonetimi::kSupportCheckSteps + 1);
    EXPECT_NEAR(Pos(c).y - kHalfHeight, kFloor, 0.1f);
    EXPECT_TRUE(c->kontrol->isGrounded());
}

TEST_F(GroundTest, ACreatureOnTheEdgeOfABlockIsLeftWhereItStands) {
    SetBlock(20, 1, 14);
    YaratikYonetimi* c = Settled(tame, {20, 0, 12});
    // Its middle over the floor just past the block's side, its round bottom on the edge.
    c->transform().SetPosition({20, 1.5f + kHalfHeight + 0.05f, 14.5f + 0.2f});
    c->kontrol->Move({0, -0.2f, 0});
    ASSERT_TRUE(c->kontrol->isGrounded());
    const glm::vec3 on = Pos(c);
    Fixed(2 * YaratikYonetimi::kSupportCheckSteps);
    EXPECT_EQ(Pos(c), on);
}

TEST_F(GroundTest, ACreatureInTheAirOverUnloadedGroundWaitsAndOneWithoutAnyGroundHangs) {
    YaratikYonetimi* c = Settled(tame, {20, 0, 12});
    c->transform().SetPosition({100, 9, 12});  // no chunk there
    Fixed(60);
    EXPECT_EQ(Pos(c), glm::vec3(100, 9, 12));
}

TEST_F(GroundTest, AHiddenCreatureThatChasesShowsItself) {
    YaratikYonetimi* c = Settled(hostile, {10, 0, 10});
    ASSERT_TRUE(Shown(c));
    // Up in the air and hidden, as a fall rescue leaves it: nothing grounds it while it chases.
    c->transform().SetPosition(Pos(c) + glm::vec3(0, 12, 0));
    c->ShowModel(false);
    player->transform().SetPosition({18, kFloor + 1, 10});
    c->saldir = true;
    Fixed(3);  // the chase is switched on, starts and runs
    ASSERT_TRUE(c->takipet->enabled);
    EXPECT_FALSE(c->kontrol->isGrounded());
    EXPECT_TRUE(c->ModelShown());
    EXPECT_TRUE(Shown(c));
}

}  // namespace
}  // namespace kv::creaturetest
