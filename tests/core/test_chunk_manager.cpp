// The spawn sequence: which cells it wants, neighbour chunks without meshes, budget slices,
// stopping for a newer request, the despawn list and the infinite budget of TargetFPS 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/VoxelWorldFixture.h"

namespace kv {
namespace {

using voxeltest::IndexSet;

class SpawnSequenceTest : public voxeltest::VoxelWorldFixture {
protected:
    SpawnSequenceTest() { EnableMeshing(); }

    void Start(int range, int heightRange, int despawn = 2) {
        StartWorld([&](Engine& e) {
            e.lChunkSpawnDistance = range;
            e.lHeightRange = heightRange;
            e.lChunkDespawnDistance = despawn;
        });
    }
};

// The origin column and its four horizontal neighbours, each at the origin's y and one above and below.
std::vector<Index> RangeOneCells(Index o) {
    std::vector<Index> out;
    for (int dy = -1; dy <= 1; ++dy)
        for (Index d : {Index(0, 0, 0), Index(1, 0, 0), Index(-1, 0, 0), Index(0, 0, 1), Index(0, 0, -1)})
            out.push_back(Index(o.x + d.x, o.y + dy, o.z + d.z));
    return out;
}

IndexSet AsSet(const std::vector<Index>& v) { return IndexSet(v.begin(), v.end()); }

struct WantedCase {
    const char* name;
    int range;
    int heightRange;
    Index origin;
    std::size_t meshedCount;
    std::vector<Index> meshed;          // wanted: queued and meshed
    std::vector<Index> neighboursOnly;  // created by a neighbour step only: data, no mesh
    std::vector<Index> absent;          // never created
    bool exactMeshed = false;           // `meshed` is the whole wanted set
};

void PrintTo(const WantedCase& c, std::ostream* os) { *os << c.name; }

class WantedCells : public SpawnSequenceTest, public testing::WithParamInterface<WantedCase> {};

TEST_P(WantedCells, OnlyWantedCellsGetMeshesAndTheirNeighboursGetData) {
    const WantedCase& c = GetParam();
    Start(c.range, c.heightRange);
    ChunkManager::SpawnChunks(c.origin);
    ASSERT_TRUE(StepUntilIdle());

    IndexSet meshed = MeshedChunks();
    EXPECT_EQ(meshed.size(), c.meshedCount);
    if (c.exactMeshed) {
        EXPECT_EQ(meshed, AsSet(c.meshed));
    }
    for (const Index& i : c.meshed) {
        EXPECT_TRUE(meshed.contains(i)) << i.ToString() << " is wanted";
        if (Chunk* ch = ChunkManager::GetChunkComponent(i)) {
            EXPECT_FALSE(ch->Fresh) << i.ToString();
        }
    }
    for (const Index& i : c.neighboursOnly) {
        Chunk* ch = ChunkManager::GetChunkComponent(i);
        ASSERT_NE(ch, nullptr) << i.ToString() << " is a neighbour of a wanted cell";
        EXPECT_FALSE(HasMesh(ch)) << i.ToString();
        EXPECT_TRUE(ch->VoxelsDone) << i.ToString();
        EXPECT_EQ(ch->GetVoxelSimple(2, 0, 3), 1) << i.ToString() << " was filled by its generator";
        EXPECT_TRUE(ch->Fresh) << i.ToString() << " never went through the queue";
    }
    for (const Index& i : c.absent) EXPECT_EQ(ChunkManager::GetChunkComponent(i), nullptr) << i.ToString();
    if (c.meshedCount == 0) {
        EXPECT_TRUE(ChunkManager::Chunks.empty()) << "no cell wanted, so no neighbour steps either";
    }
    EXPECT_TRUE(manager->Done);
    EXPECT_FALSE(ChunkManager::SpawningChunks);
}


const WantedCase kWantedCases[] = {
    {"RangeZeroWantsNothing", 0, 8, {0, 0, 0}, 0, {}, {}, {{0, 0, 0}}},
    {"RangeOneIsTheOriginColumnAndItsFourNeighbours", 1, 8, {0, 0, 0}, 15, RangeOneCells({0, 0, 0}),
     {{2, 0, 0}, {0, 2, 0}, {0, -2, 0}, {1, 1, 1}, {-1, -1, -1}},
     {{2, 2, 0}, {2, 0, 1}, {0, 3, 0}},
     true},
    {"RangeOneAwayFromTheWorldOrigin", 1, 8, {5, -2, 7}, 15, RangeOneCells({5, -2, 7}),
     {{7, -2, 7}, {5, 0, 7}},
     {{7, -2, 8}},
     true},
    // |dx| + |dz| < 3 * 1.3: offset (3, 0) is wanted, (3, 1) is not although ring 3 visits it.
    {"RangeThreeCutsTheRingCornersAtThreePointNine", 3, 8, {0, 0, 0}, 25 * 7,
     {{3, 0, 0}, {-3, 0, 0}, {0, 0, 3}, {0, 0, -3}, {2, 0, 1}, {-1, 3, -2}, {1, -3, 2}},
     {{3, 0, 1}, {1, 0, 3}, {2, 0, 2}, {4, 0, 0}, {0, 4, 0}},
     {{3, 0, 2}, {3, 3, 3}}},
    {"HeightRangeZeroKeepsOnlyChunkYZero", 1, 0, {0, 0, 0}, 5,
     {{0, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}},
     {{0, 1, 0}, {0, -1, 0}, {1, 1, 0}, {0, -1, -1}, {2, 0, 0}},
     {{0, 2, 0}, {0, -2, 0}, {1, 1, 1}},
     true},
    {"HeightRangeZeroWithTheOriginAtYTenWantsNothing", 3, 0, {0, 10, 0}, 0, {}, {}, {{0, 10, 0}, {0, 0, 0}}},
    // The height test is on the absolute chunk y: from origin y 3 only y 0 and 1 are wanted.
    {"HeightRangeIsAbsoluteNotRelativeToTheOrigin", 3, 1, {0, 3, 0}, 25 * 2,
     {{0, 0, 0}, {0, 1, 0}, {3, 1, 0}, {0, 0, -3}},
     {{0, 2, 0}, {0, -1, 0}, {3, -1, 0}},
     {{0, 3, 0}, {0, -2, 0}}},
};

INSTANTIATE_TEST_SUITE_P(Table, WantedCells, testing::ValuesIn(kWantedCases),
                         [](const testing::TestParamInfo<WantedCase>& i) { return std::string(i.param.name); });

TEST_F(SpawnSequenceTest, TheNeighbourStepLinksTheSixSlotsInDirectionOrder) {
    Start(1, 8);
    voxeltest::CountingBudgetClock& clock = UseCountingClock(1);  // one link per slice
    ChunkManager::SpawnChunks(0, 0, 0);
    Chunk* origin = ChunkAt(0, 0, 0);
    ASSERT_NE(origin, nullptr);
    for (int d = 0; d < 6; ++d) {
        if (d > 0) Step();
        for (int slot = 0; slot < 6; ++slot) {
            const Index& s = kDirectionSteps[slot];
            if (slot <= d)
                EXPECT_EQ(origin->NeighborChunks[slot], ChunkAt(s.x, s.y, s.z)) << "slot " << slot;
            else
                EXPECT_EQ(origin->NeighborChunks[slot], nullptr) << "slot " << slot << " after " << d + 1 << " links";
        }
        EXPECT_TRUE(ChunkManager::ChunkUpdateQueue.empty()) << "queued only after its last link";
    }
    clock.unitsPerSlice = 1000;
    ASSERT_TRUE(StepUntilIdle());
    Chunk* neighbourOnly = ChunkAt(2, 0, 0);
    ASSERT_NE(neighbourOnly, nullptr);
    for (Chunk* slot : neighbourOnly->NeighborChunks) EXPECT_EQ(slot, nullptr) << "no neighbour step of its own";
}

// R = 1, H large, all data at hand: ring 0 is the origin (6 links + 1 cell check); ring 1 has 14
// fresh wanted cells with 6 links and 1 cell check each, and 14 queue entries drained on the way
// (the last queued chunk is left for the queue routine). Cells that need nothing, the 12 cells
// ring 1 does not want and the origin on its second visit (no longer fresh), are no unit. The
// work is the same however it is sliced.
constexpr int kRangeOneUnits = 7 + 14 * 7 + 14;

class BudgetSlices : public SpawnSequenceTest, public testing::WithParamInterface<int> {};

TEST_P(BudgetSlices, EachSliceEndsRightAfterTheUnitThatUsedTheBudgetUp) {
    const int k = GetParam();
    Start(1, 8);
    voxeltest::CountingBudgetClock& clock = UseCountingClock(k);
    std::map<int, int> checksPerSlice;
    std::map<int, std::size_t> chunksAtLastCheck, chunksAtSliceEnd;
    clock.onCheck = [&] {
        if (!ChunkManager::SpawningChunks) return;  // the queue routine after the sequence
        ++checksPerSlice[clock.restarts];
        chunksAtLastCheck[clock.restarts] = ChunkManager::Chunks.size();
    };

    ChunkManager::SpawnChunks(0, 0, 0);
    chunksAtSliceEnd[clock.restarts] = ChunkManager::Chunks.size();
    int frames = 0;
    while (!manager->Done && frames < 1000) {
        Step();
        ++frames;
        chunksAtSliceEnd[clock.restarts] = ChunkManager::Chunks.size();
    }
    ASSERT_TRUE(manager->Done);

    const int slices = (kRangeOneUnits + k - 1) / k;
    ASSERT_EQ(static_cast<int>(checksPerSlice.size()), slices);
    int total = 0, n = 0;
    for (const auto& [slice, checks] : checksPerSlice) {
        total += checks;
        if (++n < slices) {
            EXPECT_EQ(checks, k) << "slice " << n;
        }
        EXPECT_EQ(chunksAtLastCheck[slice], chunksAtSliceEnd[slice]) << "no chunk made after the last check of slice " << n;
    }
    EXPECT_EQ(total, kRangeOneUnits);
    // The last cell waits again if it used the budget up; then the one wait before EndSequence.
    EXPECT_EQ(frames, (slices - 1) + 1 + (kRangeOneUnits % k == 0 ? 1 : 0));
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(MeshedChunks(), AsSet(RangeOneCells({0, 0, 0})));
}

INSTANTIATE_TEST_SUITE_P(UnitsPerSlice, BudgetSlices, testing::Values(1, 2, 3, 7, kRangeOneUnits, 1000));

TEST_F(SpawnSequenceTest, ANewerRequestStopsTheSequenceAndOnlyTheLastOriginIsServed) {
    Start(1, 8);
    voxeltest::CountingBudgetClock& clock = UseCountingClock(1);
    ChunkManager::SpawnChunks(0, 0, 0);
    Step(6);  // six links, then the origin is queued and its cell checked
    ASSERT_FALSE(manager->Done);
    const std::size_t chunksBefore = ChunkManager::Chunks.size();
    ASSERT_EQ(chunksBefore, 7u) << "origin and six neighbours";
    ASSERT_EQ(ChunkManager::ChunkUpdateQueue, std::deque<Chunk*>{ChunkAt(0, 0, 0)});

    ChunkManager::SpawnChunks(10, 0, 0);
    ChunkManager::SpawnChunks(20, 0, 0);
    EXPECT_TRUE(ChunkManager::StopSpawning);
    EXPECT_EQ(manager->SpawnQueue, 1);
    EXPECT_TRUE(ChunkManager::ChunkUpdateQueue.empty()) << "the queue is emptied for the new origin";
    ASSERT_TRUE(manager->LastRequest.has_value());
    EXPECT_EQ(*manager->LastRequest, Index(20, 0, 0));

    Step();  // the sequence meets its next check and ends there
    EXPECT_TRUE(manager->Done);
    EXPECT_FALSE(ChunkManager::SpawningChunks);
    EXPECT_FALSE(ChunkManager::StopSpawning);
    EXPECT_EQ(ChunkManager::Chunks.size(), chunksBefore) << "no unit after the stop";
    EXPECT_EQ(ChunkAt(20, 0, 0), nullptr) << "the new sequence starts in a later frame";

    Step();
    EXPECT_NE(ChunkAt(20, 0, 0), nullptr);
    EXPECT_EQ(manager->SpawnQueue, 0);
    EXPECT_FALSE(manager->Done);

    clock.unitsPerSlice = 1000;
    ASSERT_TRUE(StepUntilIdle());
    Step();  // chunks flagged by the sequence's end leave in the next end-of-frame pass
    EXPECT_EQ(MeshedChunks(), AsSet(RangeOneCells({20, 0, 0})));
    for (int x = 8; x <= 12; ++x) EXPECT_EQ(ChunkAt(x, 0, 0), nullptr) << "origin 10 was replaced before it ran";
    EXPECT_EQ(ChunkAt(0, 0, 0), nullptr) << "the stopped sequence's chunks lie beyond R + D of the new origin";
}

struct DespawnCase {
    int range;
    int despawn;
    Index chunk;
    bool flagged;
};

void PrintTo(const DespawnCase& c, std::ostream* os) {
    *os << "R " << c.range << ", D " << c.despawn << ", chunk " << c.chunk.ToString();
}

class DespawnList : public SpawnSequenceTest, public testing::WithParamInterface<DespawnCase> {};

TEST_P(DespawnList, ChunksBeyondRangePlusDespawnDistanceAreFlaggedWhenTheSequenceEnds) {
    const DespawnCase& c = GetParam();
    Start(c.range, 8, c.despawn);
    ObjectRef chunkObject(ChunkManager::SpawnChunk(c.chunk));
    ASSERT_TRUE(StepUntilIdle());
    Chunk* chunk = chunkObject->GetComponent<Chunk>();

    voxeltest::CountingBudgetClock& clock = UseCountingClock(1);
    ChunkManager::SpawnChunks(0, 0, 0);
    Step(2);
    ASSERT_FALSE(manager->Done);
    EXPECT_FALSE(chunk->FlaggedToRemove) << "not while the sequence runs";
    EXPECT_EQ(std::find(ChunkManager::ChunksToDestroy.begin(), ChunkManager::ChunksToDestroy.end(), chunk) !=
                  ChunkManager::ChunksToDestroy.end(),
              c.flagged);

    clock.unitsPerSlice = 1000;
    for (int i = 0; i < 100 && !manager->Done; ++i) Step();
    ASSERT_TRUE(manager->Done);
    ASSERT_TRUE(chunkObject) << "flagged chunks leave only in a later end-of-frame pass";
    EXPECT_EQ(chunk->FlaggedToRemove, c.flagged);
    Step(2);
    EXPECT_EQ(ChunkAt(c.chunk.x, c.chunk.y, c.chunk.z) != nullptr, !c.flagged);
}

INSTANTIATE_TEST_SUITE_P(Table, DespawnList,
                         testing::Values(DespawnCase{2, 1, {4, 0, 0}, true},   // 4 > 3
                                         DespawnCase{2, 1, {3, 0, 0}, false},  // 3 is not > 3
                                         DespawnCase{2, 1, {2, 0, 3}, true},   // sqrt 13 > 3
                                         DespawnCase{2, 1, {0, 4, 0}, true},   // |dy| 4 > 3
                                         DespawnCase{2, 1, {0, -3, 0}, false},
                                         // Inside the cube of ring 3, but sqrt 10 > 3 + 0.
                                         DespawnCase{3, 0, {3, 0, 1}, true},
                                         DespawnCase{3, 0, {2, 0, 2}, false}));

TEST_F(SpawnSequenceTest, ChunksMadeDuringTheSequenceAreNotOnItsDespawnList) {
    Start(3, 8, 0);
    ChunkManager::SpawnChunks(0, 0, 0);
    ASSERT_TRUE(StepUntilIdle());
    Step(2);
    Chunk* far = ChunkAt(4, 0, 0);  // right neighbour of (3, 0, 0), 4 > R + D
    ASSERT_NE(far, nullptr);
    EXPECT_FALSE(far->FlaggedToRemove);
}

TEST_F(SpawnSequenceTest, TargetFpsZeroNeverWaitsForTimeButStillWaitsOnceBeforeEnding) {
    StartWorld([](Engine& e) {
        e.lTargetFPS = 0;
        e.lChunkSpawnDistance = 2;
    });
    EXPECT_TRUE(std::isinf(manager->targetFrameDuration));
    voxeltest::CountingBudgetClock& clock = UseCountingClock(1);  // a finite budget would end every slice at once

    ChunkManager::SpawnChunks(0, 0, 0);
    EXPECT_GT(clock.totalChecks, 100) << "the budget was asked after every unit";
    // 13 columns (|dx| + |dz| <= 2) at 5 heights, all made in the call; all but the last queued
    // one were drained before later cells.
    int wanted = 0;
    for (int x = -2; x <= 2; ++x)
        for (int y = -2; y <= 2; ++y)
            for (int z = -2; z <= 2; ++z)
                if (std::abs(x) + std::abs(z) <= 2) {
                    ++wanted;
                    EXPECT_NE(ChunkAt(x, y, z), nullptr);
                }
    EXPECT_EQ(wanted, 65);
    EXPECT_EQ(MeshedChunks().size(), 64u);
    EXPECT_FALSE(manager->Done) << "the one wait before EndSequence";
    EXPECT_TRUE(ChunkManager::SpawningChunks);

    Step();
    EXPECT_TRUE(manager->Done);
    Step();
    EXPECT_EQ(MeshedChunks().size(), 65u);
    EXPECT_TRUE(ChunkManager::ChunkUpdateQueue.empty());
}

TEST_F(SpawnSequenceTest, AWholeSequenceUnderTheRealStopwatchMeshesEveryWantedCell) {
    Start(2, 1);
    ChunkManager::SpawnChunks(0, 0, 0);
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(MeshedChunks().size(), 13u * 3u);
}

TEST_F(SpawnSequenceTest, APositionRequestServesTheChunkThatHoldsThePosition) {
    Start(1, 8);
    ChunkManager::SpawnChunks(glm::vec3(-21.0f, 3.0f, 9.4f));  // side 4: chunk (-5, 0, 2)
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(MeshedChunks(), AsSet(RangeOneCells({-5, 0, 2})));
}

}  // namespace
}  // namespace kv
