// Chunk voxel access: the array layout, reads and writes across borders through the neighbour
// links, the rebuild flags they set, and the chunk's addressing helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "tests/support/VoxelWorldFixture.h"

namespace kv {
namespace {

// Side length of the chunks in most tests here. Local coordinates run from 0 to 15, and 16 or -1
// already belongs to a neighbour.
constexpr int S = 16;

using voxeltest::VoxelWorldFixture;
using ChunkWorldTest = VoxelWorldFixture;

// Empty chunks of side 16, created directly from the template.
class ChunkVoxelTest : public voxeltest::VoxelWorldFixture {
protected:
    // The bottom block is set to 0 before any chunk is made, so chunks start out Empty and a
    // non-zero voxel in a test comes from that test's own write.
    void SetUp() override {
        generator->bottomBlock = 0;
        StartWorld([](Engine& e) { e.lChunkSideLength = S; });
    }

    // Chunks at every index of the box, each linked to every registered neighbour.
    void MakeBox(Index lo, Index hi) {
        // Linking is a second pass after the whole box exists. GetNeighbors links registered
        // chunks, so a chunk linked during creation could miss neighbours made after it.
        for (int x = lo.x; x <= hi.x; ++x)
            for (int y = lo.y; y <= hi.y; ++y)
                for (int z = lo.z; z <= hi.z; ++z) MakeChunk({x, y, z});
        for (auto& [index, chunk] : ChunkManager::Chunks) chunk->GetNeighbors();
    }
    static Chunk* At(int x, int y, int z) { return ChunkAt(x, y, z); }
    // Returns a reference to the link itself, so a test can cut or set one direction by assignment
    // without touching the link that leads back.
    static Chunk*& Slot(Chunk* c, Direction d) { return c->NeighborChunks[static_cast<int>(d)]; }

    // Run after MakeBox, so that flags found later come from the write under test and not from
    // building the box.
    static void ClearFlags() {
        for (auto& [index, chunk] : ChunkManager::Chunks) chunk->FlaggedToUpdate = false;
    }
    // Index texts of the chunks flagged for a rebuild.
    static std::set<std::string> Flagged() {
        // A set of texts makes the result independent of the order in which the registry is
        // walked, and a failed comparison prints readable indexes.
        std::set<std::string> out;
        for (auto& [index, chunk] : ChunkManager::Chunks)
            if (chunk->FlaggedToUpdate) out.insert(index.ToString());
        return out;
    }
    // Every voxel of every registered chunk, to see that nothing changed.
    static std::map<std::string, std::vector<std::uint16_t>> Snapshot() {
        // Copies the voxel arrays, so a snapshot stays as it was while the chunks are written to.
        std::map<std::string, std::vector<std::uint16_t>> out;
        for (auto& [index, chunk] : ChunkManager::Chunks) out[index.ToString()] = chunk->VoxelData;
        return out;
    }
};

TEST_F(ChunkVoxelTest, VoxelsAreLaidOutXFastestThenYThenZ) {
    Chunk* c = MakeChunk({0, 0, 0});
    EXPECT_EQ(c->GetDataLength(), S * S * S);
    EXPECT_EQ(c->VoxelData.size(), static_cast<std::size_t>(S * S * S));
    c->SetVoxelSimple(3, 2, 1, 9);
    // The raw index is x + y * S + z * S * S, here 3 + 32 + 256 = 291. The accessors below must
    // agree on it.
    EXPECT_EQ(c->VoxelData[3 + 2 * S + 1 * S * S], 9);
    EXPECT_EQ(c->GetVoxelSimple(3 + 2 * S + 1 * S * S), 9);
    EXPECT_EQ(c->GetVoxelSimple(Index(3, 2, 1)), 9);
    EXPECT_EQ(c->GetVoxel(3, 2, 1), 9);
    // The last corner is 15 + 15 * 16 + 15 * 256 = 4095, the final element of the 4096.
    c->SetVoxelSimple(Index(15, 15, 15), 4);
    EXPECT_EQ(c->VoxelData.back(), 4);
    // With a single index the first argument is the raw array position; 0 is voxel (0, 0, 0).
    c->SetVoxelSimple(0, 8);
    EXPECT_EQ(c->GetVoxel(0, 0, 0), 8);
    EXPECT_FALSE(c->FlaggedToUpdate) << "the simple forms never flag";

    // Clearing sets the voxels to 0 and keeps the array at its full length.
    c->ClearVoxelData();
    EXPECT_EQ(c->VoxelData, std::vector<std::uint16_t>(S * S * S, 0));
}

// On each axis at = chunk * 16 + local, with local from 0 to 15. For x = -17 that is -2 * 16 + 15.
struct CrossCase {
    Index at;      // relative to the chunk at the origin
    Index chunk;   // chunk that holds the voxel
    Index local;   // the voxel in that chunk
};

class ChunkBorderCrossing : public ChunkVoxelTest, public testing::WithParamInterface<CrossCase> {};

TEST_P(ChunkBorderCrossing, ReadsAndWritesTheVoxelOfTheChunkThatHoldsIt) {
    const CrossCase& c = GetParam();
    // Two chunks deep along x for the cases that cross two links in that direction; one chunk on
    // either side is enough for y and z.
    MakeBox({-2, -1, -1}, {2, 1, 1});
    Chunk* origin = At(0, 0, 0);
    Chunk* holder = At(c.chunk.x, c.chunk.y, c.chunk.z);
    ASSERT_NE(holder, nullptr);

    // Written directly in the holding chunk and read from the origin, so the read has to follow
    // the links to find the value.
    holder->SetVoxelSimple(c.local, 1234);
    EXPECT_EQ(origin->GetVoxel(c.at), 1234);
    EXPECT_EQ(origin->GetVoxel(c.at.x, c.at.y, c.at.z), 1234);

    const auto before = Snapshot();
    origin->SetVoxel(c.at, 4321, false);
    EXPECT_EQ(holder->GetVoxelSimple(c.local), 4321);
    auto after = Snapshot();
    // Puts the old value back into the copy at the one voxel that was meant to change. If the
    // snapshots are then equal, no other voxel in the box was touched.
    after[c.chunk.ToString()][holder->Raw(c.local.x, c.local.y, c.local.z)] = 1234;
    EXPECT_EQ(after, before) << "nothing else was written";
}

// A coordinate outside 0 to 15 moves one link at a time and shifts by 16 each time: x = -17
// becomes -1 in the left chunk, then 15 in the one beyond it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChunkBorderCrossing,
    testing::Values(CrossCase{{5, 6, 7}, {0, 0, 0}, {5, 6, 7}}, CrossCase{{-1, 5, 5}, {-1, 0, 0}, {15, 5, 5}},
                    CrossCase{{16, 0, 0}, {1, 0, 0}, {0, 0, 0}}, CrossCase{{5, -1, 5}, {0, -1, 0}, {5, 15, 5}},
                    CrossCase{{5, 16, 5}, {0, 1, 0}, {5, 0, 5}}, CrossCase{{5, 5, -1}, {0, 0, -1}, {5, 5, 15}},
                    CrossCase{{5, 5, 16}, {0, 0, 1}, {5, 5, 0}}, CrossCase{{16, 16, 0}, {1, 1, 0}, {0, 0, 0}},
                    CrossCase{{-1, -1, -1}, {-1, -1, -1}, {15, 15, 15}},
                    CrossCase{{31, 31, 31}, {1, 1, 1}, {15, 15, 15}},
                    CrossCase{{35, 0, 0}, {2, 0, 0}, {3, 0, 0}},          // two links to the right
                    CrossCase{{-17, 2, 3}, {-2, 0, 0}, {15, 2, 3}},       // two links to the left
                    CrossCase{{-32, -16, 16}, {-2, -1, 1}, {0, 0, 0}}));  // five links

TEST_F(ChunkVoxelTest, XStepsComeFirstSoAMissingRightLinkIsNotBypassedThroughUp) {
    MakeBox({0, 0, 0}, {1, 1, 0});
    Chunk* origin = At(0, 0, 0);
    Chunk* target = At(1, 1, 0);
    // Seen from the origin this voxel is (16, 16, 0): one link right and one link up, reaching (0,
    // 0, 0) of chunk (1, 1, 0).
    target->SetVoxelSimple(0, 0, 0, 55);
    ASSERT_EQ(origin->GetVoxel(16, 16, 0), 55);

    Slot(origin, Direction::right) = nullptr;  // the up, then right path still exists
    // 65535, the largest 16-bit value, is what a read returns when a link on its way is missing.
    EXPECT_EQ(origin->GetVoxel(16, 16, 0), 65535);
    origin->SetVoxel(16, 16, 0, 66, true);
    EXPECT_EQ(target->GetVoxelSimple(0, 0, 0), 55) << "the write is dropped";
    // The write asked for a mesh update, yet a dropped write flags neither the chunk it started
    // from nor the one it was aimed at.
    EXPECT_TRUE(Flagged().empty());

    // The first link is restored so that the second step is now the one that fails.
    Slot(origin, Direction::right) = At(1, 0, 0);
    Slot(At(1, 0, 0), Direction::up) = nullptr;  // right, then up is broken; up, then right is not
    EXPECT_EQ(origin->GetVoxel(16, 16, 0), 65535);
}

TEST_F(ChunkVoxelTest, YStepsComeBeforeZSteps) {
    MakeBox({0, -1, -1}, {0, 0, 0});
    Chunk* origin = At(0, 0, 0);
    // From the origin, y = -1 and z = -1 both become 15 one chunk further on, so this is voxel (2,
    // -1, -1).
    At(0, -1, -1)->SetVoxelSimple(2, 15, 15, 12);
    ASSERT_EQ(origin->GetVoxel(2, -1, -1), 12);
    Slot(At(0, -1, 0), Direction::back) = nullptr;  // down, then back is broken
    EXPECT_EQ(origin->GetVoxel(2, -1, -1), 65535);
    // The other way round is intact, so the 65535 above can only come from taking the y step
    // first.
    EXPECT_NE(Slot(At(0, 0, -1), Direction::down), nullptr) << "back, then down still exists";
}

TEST_F(ChunkVoxelTest, WithoutLeftNeighbourTheWriteChangesNothingAndTheReadIs65535) {
    Chunk* origin = MakeChunk({0, 0, 0});
    MakeChunk({-1, 0, 0});  // registered, but not linked
    const auto before = Snapshot();
    // The chunk at (-1, 0, 0) exists in the registry, but access goes through the links and does
    // not look it up there.
    origin->SetVoxel(-1, 5, 5, 5, true);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(Flagged().empty());
    EXPECT_EQ(origin->GetVoxel(-1, 5, 5), 65535);
    EXPECT_EQ(origin->GetVoxel(Index(-1, 5, 5)), 65535);
}

TEST_F(ChunkVoxelTest, WriteIntoTheLeftNeighbourFlagsItAndThroughItsBackLinkThisChunk) {
    for (bool backLink : {false, true}) {
        SCOPED_TRACE(backLink ? "with back link" : "without back link");
        Chunk* origin = MakeChunk({0, 0, 0});
        Chunk* left = MakeChunk({-1, 0, 0});
        // The links are set by hand, not with GetNeighbors, so that the back link can be left out
        // in the first round.
        Slot(origin, Direction::left) = left;
        if (backLink) Slot(left, Direction::right) = origin;

        origin->SetVoxel(-1, 5, 5, 5, true);
        EXPECT_EQ(left->GetVoxelSimple(15, 5, 5), 5);
        EXPECT_TRUE(left->FlaggedToUpdate);
        // The write lands on x = 15 of the left chunk, whose right neighbour shares that face.
        // This chunk is reached through that chunk's own link, so without the back link it stays
        // unflagged.
        EXPECT_EQ(origin->FlaggedToUpdate, backLink);
        EXPECT_EQ(origin->GetVoxel(-1, 5, 5), 5);

        // Both chunks are removed and a frame is run, because the next round creates chunks at the
        // same two indexes.
        Destroy(&origin->Object());
        Destroy(&left->Object());
        Step();
    }
}

TEST_F(ChunkVoxelTest, ALinkToADestroyedChunkIsClearedAndReadsGive65535) {
    MakeBox({-1, 0, 0}, {0, 0, 0});
    Chunk* origin = At(0, 0, 0);
    Destroy(&At(-1, 0, 0)->Object());
    // The link is checked after a frame has run since Destroy, not directly after the call.
    Step();
    EXPECT_EQ(Slot(origin, Direction::left), nullptr);
    EXPECT_EQ(origin->GetVoxel(-1, 0, 0), 65535);
    origin->SetVoxel(-1, 0, 0, 3, true);  // dropped, and nothing to crash on
    EXPECT_FALSE(origin->FlaggedToUpdate);
}

// A voxel with a coordinate of 0 or 15 touches a neighbour on that axis, so a case lists from zero
// neighbours (inside) to three (corner).
struct FlagCase {
    Index voxel;
    std::vector<Direction> neighbours;  // flagged besides the chunk itself
};

class ChunkFlags : public ChunkVoxelTest, public testing::WithParamInterface<FlagCase> {};

TEST_P(ChunkFlags, AWriteFlagsTheChunkAndTheNeighboursThatShareTheVoxelsFaces) {
    MakeBox({-1, -1, -1}, {1, 1, 1});
    Chunk* origin = At(0, 0, 0);
    ClearFlags();
    origin->SetVoxel(GetParam().voxel, 7, true);
    EXPECT_EQ(origin->GetVoxelSimple(GetParam().voxel), 7);

    // Neighbours across a face are expected, diagonal ones are not. Voxel (0, 15, 5) gives 0,0,0
    // with -1,0,0 and 0,1,0, while chunk (-1, 1, 0), which also exists in the box, must stay
    // unflagged.
    std::set<std::string> expected = {"0,0,0"};
    for (Direction d : GetParam().neighbours) expected.insert(Index(0, 0, 0).GetAdjacentIndex(d)->ToString());
    EXPECT_EQ(Flagged(), expected);
}

using D = Direction;
INSTANTIATE_TEST_SUITE_P(
    Voxels, ChunkFlags,
    testing::Values(FlagCase{{5, 5, 5}, {}},                         // inside
                    FlagCase{{0, 5, 5}, {D::left}}, FlagCase{{15, 5, 5}, {D::right}},  // faces
                    FlagCase{{5, 0, 5}, {D::down}}, FlagCase{{5, 15, 5}, {D::up}},
                    FlagCase{{5, 5, 0}, {D::back}}, FlagCase{{5, 5, 15}, {D::forward}},
                    FlagCase{{0, 15, 5}, {D::left, D::up}},  // edges
                    FlagCase{{15, 5, 0}, {D::right, D::back}}, FlagCase{{7, 0, 15}, {D::down, D::forward}},
                    FlagCase{{0, 0, 0}, {D::left, D::down, D::back}},  // corners
                    FlagCase{{15, 15, 15}, {D::right, D::up, D::forward}},
                    FlagCase{{15, 0, 15}, {D::right, D::down, D::forward}},
                    FlagCase{{0, 15, 0}, {D::left, D::up, D::back}}));

TEST_F(ChunkVoxelTest, UnlinkedNeighboursAreNotFlagged) {
    Chunk* origin = MakeChunk({0, 0, 0});
    MakeChunk({-1, 0, 0});  // registered only
    // Voxel (0, 0, 0) touches the left, down and back sides. Two of those chunks do not exist and
    // the left one is not linked, so the count stays at one.
    origin->SetVoxel(0, 0, 0, 7, true);
    EXPECT_EQ(Flagged().size(), 1u);
    EXPECT_TRUE(origin->FlaggedToUpdate);
}

TEST_F(ChunkVoxelTest, WritesWithoutUpdateMeshNeverFlag) {
    MakeBox({-1, -1, -1}, {1, 1, 1});
    Chunk* origin = At(0, 0, 0);
    ClearFlags();
    // Mixes voxels inside, on an edge, at corners and across borders, so both the writing chunk
    // and the neighbours would show a stray flag.
    for (Index at : {Index(5, 5, 5), Index(0, 0, 0), Index(15, 15, 15), Index(0, 15, 0), Index(-1, 5, 5),
                     Index(16, 16, 16), Index(5, -1, 15)})
        origin->SetVoxel(at, 9, false);
    EXPECT_TRUE(Flagged().empty());
    // (16, 16, 16) is voxel (0, 0, 0) of chunk (1, 1, 1), three links away.
    EXPECT_EQ(origin->GetVoxel(16, 16, 16), 9) << "the writes did happen";
    EXPECT_EQ(At(-1, 0, 0)->GetVoxelSimple(15, 5, 5), 9);
}

TEST_F(ChunkVoxelTest, UpdateNeighborsIfNeededLeavesTheChunkItselfAlone) {
    MakeBox({-1, 0, 0}, {0, 0, 0});
    Chunk* origin = At(0, 0, 0);
    ClearFlags();
    // x = 0 is on the left border, while y = 3 and z = 3 are inside, so the left chunk is the one
    // neighbour concerned.
    origin->UpdateNeighborsIfNeeded(0, 3, 3);
    EXPECT_TRUE(At(-1, 0, 0)->FlaggedToUpdate);
    EXPECT_FALSE(origin->FlaggedToUpdate);
    origin->FlagToUpdate();
    EXPECT_TRUE(origin->FlaggedToUpdate);
    // No frame runs after this, so the chunk still exists when its flag is read.
    origin->FlagToRemove();
    EXPECT_TRUE(origin->FlaggedToRemove);
}

// Uses the plain fixture because ChunkVoxelTest has already started a world with side 16 in its
// SetUp.
TEST_F(ChunkWorldTest, SideOneFlagsOnlyLeftDownAndBack) {
    // With S = 1 every voxel is both first and last; the first side wins.
    StartWorld([](Engine& e) { e.lChunkSideLength = 1; });
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            for (int z = -1; z <= 1; ++z) MakeChunk({x, y, z});
    for (auto& [index, chunk] : ChunkManager::Chunks) chunk->GetNeighbors();
    Chunk* origin = ChunkAt(0, 0, 0);
    origin->SetVoxel(0, 0, 0, 1, true);
    std::vector<std::string> flagged;
    for (auto& [index, chunk] : ChunkManager::Chunks)
        if (chunk->FlaggedToUpdate) flagged.push_back(index.ToString());
    std::sort(flagged.begin(), flagged.end());
    // x = 0 is also S - 1 = 0, but the lower side is chosen on each axis, so right, up and forward
    // stay unflagged. The order is that of sorted text: "-" comes before "0".
    EXPECT_EQ(flagged, (std::vector<std::string>{"-1,0,0", "0,-1,0", "0,0,-1", "0,0,0"}));
    EXPECT_EQ(origin->GetVoxel(1, 0, 0), ChunkAt(1, 0, 0)->GetVoxelSimple(0));
}

// ---- addressing -----------------------------------------------------------------------------

TEST_F(ChunkVoxelTest, GetAdjacentIndexStepsOrLogsAndReturnsTheIndexUnchanged) {
    // The helper works on the coordinates it is given: the chunk's own index plays no part, and a
    // result may lie outside the chunk, as (0, 0, -1) does.
    Chunk* c = MakeChunk({0, 0, 0});
    EXPECT_EQ(c->GetAdjacentIndex(3, 4, 5, Direction::up), Index(3, 5, 5));
    EXPECT_EQ(c->GetAdjacentIndex(3, 4, 5, Direction::down), Index(3, 3, 5));
    EXPECT_EQ(c->GetAdjacentIndex(3, 4, 5, Direction::right), Index(4, 4, 5));
    EXPECT_EQ(c->GetAdjacentIndex(3, 4, 5, Direction::left), Index(2, 4, 5));
    EXPECT_EQ(c->GetAdjacentIndex(Index(3, 4, 5), Direction::forward), Index(3, 4, 6));
    EXPECT_EQ(c->GetAdjacentIndex(Index(0, 0, 0), Direction::back), Index(0, 0, -1));

    // Values that are no direction, forced in by a cast. The log capture is made anew for each
    // one, so the two entries belong to the two calls of that round.
    for (int bad : {6, -1, 42}) {
        LogCapture log;
        EXPECT_EQ(c->GetAdjacentIndex(3, 4, 5, static_cast<Direction>(bad)), Index(3, 4, 5));
        EXPECT_EQ(c->GetAdjacentIndex(Index(-7, 0, 9), static_cast<Direction>(bad)), Index(-7, 0, 9));
        ASSERT_EQ(log.Entries().size(), 2u);
        EXPECT_EQ(log.Entries()[0].level, LogLevel::Error);
        EXPECT_EQ(log.Entries()[0].text, "Chunk.GetAdjacentIndex failed! Returning default index.");
    }
}

TEST_F(ChunkVoxelTest, PositionToVoxelIndexMovesAQuarterNormalForRayHits) {
    // Voxel centres lie on whole coordinates and faces on halves, where rounding alone could pick
    // either side. The quarter step decides: with true, 4.5 + 0.25 = 4.75 gives 5, the voxel in
    // front; with false, 4.25 gives 4, the voxel that was hit.
    Chunk* c = MakeChunk({0, 0, 0});
    // The hit point on the top face of voxel (3, 4, 5).
    EXPECT_EQ(c->PositionToVoxelIndex({3, 4.5f, 5}, {0, 1, 0}, true), Index(3, 5, 5));
    EXPECT_EQ(c->PositionToVoxelIndex({3, 4.5f, 5}, {0, 1, 0}, false), Index(3, 4, 5));
    // The left face of voxel (3, 4, 5).
    EXPECT_EQ(c->PositionToVoxelIndex({2.5f, 4, 5}, {-1, 0, 0}, true), Index(2, 4, 5));
    // The normal points to -x, so stepping against it raises x: 2.5 + 0.25 = 2.75 rounds to 3.
    EXPECT_EQ(c->PositionToVoxelIndex({2.5f, 4, 5}, {-1, 0, 0}, false), Index(3, 4, 5));
    // The back face of voxel (0, 0, 0): the adjacent voxel lies in the chunk behind.
    EXPECT_EQ(c->PositionToVoxelIndex({0, 0, -0.5f}, {0, 0, -1}, true), Index(0, 0, -1));
    // -0.5 + 0.25 = -0.25 rounds to 0, the voxel that was hit.
    EXPECT_EQ(c->PositionToVoxelIndex({0, 0, -0.5f}, {0, 0, -1}, false), Index(0, 0, 0));
}

TEST_F(ChunkVoxelTest, PositionToVoxelIndexRoundsHalvesToEven) {
    Chunk* c = MakeChunk({0, 0, 0});
    // 3.5 and 4.5 both go to 4, and 5.5 goes to 6. Rounding halves up would give 5 for the second.
    EXPECT_EQ(c->PositionToVoxelIndex({3.5f, 4.5f, 5.5f}), Index(4, 4, 6));
    // Negative halves follow the same rule: -0.5 goes to 0 and -1.5 to -2.
    EXPECT_EQ(c->PositionToVoxelIndex({-0.5f, -1.5f, 2.4f}), Index(0, -2, 2));
    EXPECT_EQ(c->PositionToVoxelIndex({3.49f, 4.51f, -5.2f}), Index(3, 5, -5));
}

TEST_F(ChunkVoxelTest, PositionToVoxelIndexUsesTheChunksLocalSpace) {
    Chunk* c = MakeChunk({1, -1, 2});
    // The position is the index times the side length: (1 * 16, -1 * 16, 2 * 16).
    EXPECT_EQ(c->transform().position(), glm::vec3(16, -16, 32));
    // The chunk position is taken off first: 19 - 16 = 3, -15 + 16 = 1, 34 - 32 = 2.
    EXPECT_EQ(c->PositionToVoxelIndex({19, -15, 34}), Index(3, 1, 2));
    EXPECT_EQ(c->VoxelIndexToPosition(3, 1, 2), glm::vec3(19, -15, 34));
    // Indexes outside the chunk are converted without clamping: 16 - 1 = 15 and -16 + 16 = 0.
    EXPECT_EQ(c->VoxelIndexToPosition(Index(-1, 16, 0)), glm::vec3(15, 0, 32));
}

TEST_F(ChunkWorldTest, PositionToVoxelIndexFollowsTheChunkScale) {
    // The template is scaled before the world starts and before a chunk is made from it, so the
    // chunk has this scale from the beginning.
    chunkTemplate->transform().SetLocalScale({2, 2, 2});
    StartWorld([](Engine& e) { e.lChunkSideLength = S; });
    Chunk* c = MakeChunk({1, 0, 0});
    // The scale enters the spacing of the chunks too: 1 * 16 * 2 = 32.
    EXPECT_EQ(c->transform().position(), glm::vec3(32, 0, 0));
    // Offset from the chunk divided by the scale: (38 - 32) / 2 = 3, 4 / 2 = 2, 2 / 2 = 1.
    EXPECT_EQ(c->PositionToVoxelIndex({38, 4, 2}), Index(3, 2, 1));
    // (4.5 + 0.25) / 2 = 2.375, which still rounds to 2. A quarter step taken after the scaling
    // would give 2.5.
    EXPECT_EQ(c->PositionToVoxelIndex({38, 4.5f, 2}, {0, 1, 0}, true), Index(3, 2, 1))
        << "a quarter of the normal in world units is an eighth of a voxel here";
    EXPECT_EQ(c->VoxelIndexToPosition(3, 2, 1), glm::vec3(38, 4, 2));
}

}  // namespace
}  // namespace kv
