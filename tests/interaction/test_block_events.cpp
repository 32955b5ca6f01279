// Block actions and the events they raise: the click and place rules of the default, grass and
// door behaviours, writes across a chunk border, network mode, and dispatch on fresh copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "interaction/DefaultVoxelEvents.h"
#include "tests/support/FakeVoxelNetwork.h"
#include "tests/support/VoxelWorldFixture.h"

namespace kv {
namespace {

// Runs block actions on two small neighbouring chunks and checks both the voxels left behind and
// the events raised. Each block type with events carries a Recorded version of its behaviour,
// which appends a Raised entry to the global g_raised and then does what its base does. The
// actions run those events on short-lived copies of the block templates, so the entries hold plain
// values and an object id, not pointers. Most rules are tables of cases: the test writes a few
// cells, performs one action, then compares cells, flags and the list of handlers.
struct Raised {
    std::string handler;
    std::uint16_t blockThere;  // the voxel at the info's index while the handler ran
    std::string objectName;
    std::uint64_t objectId;
    bool onTemplate;
    int earlierCalls;  // calls this very component had seen before
    // Stays -1 for the plain events, which carry no sender.
    int sender;
};

// Global because the recording components sit on copies that are destroyed after the event; the
// list has to outlive them and so must be emptied for each test.
std::vector<Raised> g_raised;

// Records the block events it gets, then behaves like Base.
template <class Base>
class Recorded : public Behaviour<Recorded<Base>, Base> {
public:
    // Counted per component, so a fresh copy starts at 0 and a reused one would give itself away.
    int calls = 0;

    // The note is taken before the base runs, here and in the other handlers, so the entry shows
    // the cell as the handler found it. A surface block placed under stone is noted as 2, although
    // its base then turns it into 1.
    void OnBlockPlace(const VoxelInfo& v) override {
        Note("OnBlockPlace", v);
        Base::OnBlockPlace(v);
    }
    void OnBlockPlaceMultiplayer(const VoxelInfo& v, int sender) override {
        Note("OnBlockPlaceMultiplayer", v, sender);
        Base::OnBlockPlaceMultiplayer(v, sender);
    }
    void OnBlockDestroy(const VoxelInfo& v) override {
        Note("OnBlockDestroy", v);
        Base::OnBlockDestroy(v);
    }
    void OnBlockDestroyMultiplayer(const VoxelInfo& v, int sender) override {
        Note("OnBlockDestroyMultiplayer", v, sender);
        Base::OnBlockDestroyMultiplayer(v, sender);
    }
    void OnBlockChange(const VoxelInfo& v) override {
        Note("OnBlockChange", v);
        Base::OnBlockChange(v);
    }
    void OnBlockChangeMultiplayer(const VoxelInfo& v, int sender) override {
        Note("OnBlockChangeMultiplayer", v, sender);
        Base::OnBlockChangeMultiplayer(v, sender);
    }

private:
    // Reads the voxel at the moment of the call and counts the call only after storing the earlier
    // number, so the first call on a component is noted as 0.
    void Note(const char* handler, const VoxelInfo& v, int sender = -1) {
        SceneObject& o = this->Object();
        g_raised.push_back({handler, v.GetVoxel(), o.name, o.Id(), o.IsTemplate(), calls++, sender});
    }
};

// Ids: 0 empty, 1 ground, 2 surface (grass), 3 stone, 4 glass, 5 a block without events,
// 6 semi-transparent leaves, 7 and 70 the door, 8 the replaceable plant.
constexpr std::uint16_t kStone = 3, kGlass = 4, kNoEvents = 5, kLeaves = 6;

class BlockEventsTest : public voxeltest::VoxelWorldFixture {
protected:
    // The block types have to be there before the world starts. Id 5 deliberately gets no events
    // component, to test writes without a handler.
    BlockEventsTest() {
        g_raised.clear();
        Events<DefaultVoxelEvents>(0, Transparency::transparent);
        Events<DefaultVoxelEvents>(1);
        Events<VoxelGrass>(2);
        Events<DefaultVoxelEvents>(kStone);
        Events<DefaultVoxelEvents>(kGlass, Transparency::transparent);
        AddBlock(kNoEvents);
        Events<DefaultVoxelEvents>(kLeaves, Transparency::semiTransparent);
        Events<VoxelDoorOpenClose>(7);
        Events<DefaultVoxelEvents>(8, Transparency::transparent);
        Events<VoxelDoorOpenClose>(70, Transparency::transparent);
        // Leaves out the bottom layer, so the tests put in the blocks they need themselves.
        generator->bottomBlock = 0;
        StartWorld();
        a = MakeChunk({0, 0, 0});
        b = MakeChunk({1, 0, 0});  // a's right neighbour, linked both ways
        // The neighbours are looked up once both chunks exist; asked any earlier, a could not have
        // found b.
        a->GetNeighbors();
        b->GetNeighbors();
        handlerObject = rt.CreateObject("handlers");
        // These two behaviours take the simulated clicks directly. They are the plain types and
        // not Recorded ones, so what lands in g_raised comes from the block copies alone.
        defaults = handlerObject->AddComponent<DefaultVoxelEvents>();
        door = handlerObject->AddComponent<VoxelDoorOpenClose>();
    }
    ~BlockEventsTest() override { g_raised.clear(); }

    // Adds a block type whose template carries the recording version of E.
    template <class E>
    void Events(std::uint16_t id, Transparency t = Transparency::solid) {
        AddBlock(id, t)->AddComponent<Recorded<E>>();
    }
    static std::vector<std::string> Handlers() {
        std::vector<std::string> out;
        for (const Raised& r : g_raised) out.push_back(r.handler);
        return out;
    }
    // Switches the engine to network mode with a fake network that keeps what is sent, so a test
    // can look at outgoing actions without a connection.
    voxeltest::FakeVoxelNetwork& GoOnline() {
        SceneObject* net = rt.CreateObject("KaveltNetwork");
        auto* fake = net->AddComponent<voxeltest::FakeVoxelNetwork>();
        fake->connectedClient = true;
        Engine::KaveltNetwork = net;
        Engine::EnableMultiplayer = true;
        return *fake;
    }

    Chunk* a = nullptr;
    Chunk* b = nullptr;
    SceneObject* handlerObject = nullptr;
    DefaultVoxelEvents* defaults = nullptr;
    VoxelDoorOpenClose* door = nullptr;
};

// Copies made from a template carry its name with "(Clone)" added, so the name tells which block
// type handled an event.
std::string CloneName(std::uint16_t id) { return "block_" + std::to_string(id) + "(Clone)"; }

// The clicked cell is (1,1,1) and the adjacent one (1,2,1), on the side of the face that was hit.
struct SecondaryCase {
    std::uint16_t blockThere;
    std::uint16_t held;
    std::uint16_t expectThere;
    std::uint16_t expectAdjacent;
};

class SecondaryButton : public BlockEventsTest, public testing::WithParamInterface<SecondaryCase> {};

// With stone held, a click on plant 8 leaves stone in the plant's own cell and 0 above it. A click
// on stone with glass held keeps the stone and puts glass above. Either way there is one place
// event, and it runs on the held block's type.
TEST_P(SecondaryButton, ReplacesAPlantAndBuildsAgainstAnythingElse) {
    const SecondaryCase& c = GetParam();
    a->SetVoxelSimple(1, 1, 1, c.blockThere);
    ExampleInventory::HeldBlock = c.held;
    defaults->OnMouseDown(1, VoxelInfo({1, 1, 1}, {1, 2, 1}, a));
    EXPECT_EQ(a->GetVoxelSimple(1, 1, 1), c.expectThere);
    EXPECT_EQ(a->GetVoxelSimple(1, 2, 1), c.expectAdjacent);
    ASSERT_EQ(Handlers(), std::vector<std::string>{"OnBlockPlace"});
    EXPECT_EQ(g_raised[0].objectName, CloneName(c.held));
    EXPECT_EQ(g_raised[0].blockThere, c.held);
}

INSTANTIATE_TEST_SUITE_P(Table, SecondaryButton,
                         testing::Values(SecondaryCase{8, kStone, kStone, 0},   // in place of the plant
                                         SecondaryCase{kStone, kGlass, kStone, kGlass},
                                         SecondaryCase{1, 8, 1, 8}));

// The middle button is tried first on the same hit, so the later destroy proves that the hit was
// valid and that the button alone made the difference.
TEST_F(BlockEventsTest, PrimaryButtonDestroysAndTheMiddleButtonDoesNothing) {
    a->SetVoxelSimple(1, 1, 1, kStone);
    const VoxelInfo hit({1, 1, 1}, {1, 2, 1}, a);
    defaults->OnMouseDown(2, hit);
    EXPECT_EQ(a->GetVoxelSimple(1, 1, 1), kStone);
    EXPECT_EQ(a->GetVoxelSimple(1, 2, 1), 0);
    EXPECT_FALSE(a->FlaggedToUpdate);
    EXPECT_TRUE(g_raised.empty());

    defaults->OnMouseDown(0, hit);
    EXPECT_EQ(a->GetVoxelSimple(1, 1, 1), 0);
    EXPECT_TRUE(a->FlaggedToUpdate);
    ASSERT_EQ(Handlers(), std::vector<std::string>{"OnBlockDestroy"});
    EXPECT_EQ(g_raised[0].objectName, CloneName(kStone));
}

// The target cell was empty before and is empty after, so only the update flag and the event show
// that a write took place.
TEST_F(BlockEventsTest, HeldBlockZeroWritesEmptySpaceAndRaisesTheEmptyBlocksPlace) {
    a->SetVoxelSimple(1, 1, 1, kStone);
    ASSERT_EQ(ExampleInventory::HeldBlock, 0);
    defaults->OnMouseDown(1, VoxelInfo({1, 1, 1}, {1, 2, 1}, a));
    EXPECT_EQ(a->GetVoxelSimple(1, 2, 1), 0);
    EXPECT_TRUE(a->FlaggedToUpdate) << "0 was written";
    ASSERT_EQ(Handlers(), std::vector<std::string>{"OnBlockPlace"});
    EXPECT_EQ(g_raised[0].objectName, CloneName(0));
}

// Chunks have a side of 4, so valid indices run from 0 to 3. Index x 4 seen from a is x 0 in b,
// and x -1 seen from b is x 3 in a.
struct BorderCase {
    const char* name;
    bool fromB;  // the info names chunk b instead of a
    Index index;
    bool intoB;  // the voxel lands in b
    Index landsAt;
    bool flagsA, flagsB;
};

// Gives failure messages the case's name in place of a dump of its bytes.
void PrintTo(const BorderCase& c, std::ostream* os) { *os << c.name; }

class PlaceAtBorder : public BlockEventsTest, public testing::WithParamInterface<BorderCase> {};

// A voxel at x 3 of a lies on the face shared with b, so both chunks need a new mesh although only
// a changed. At x 1 the change cannot be seen from b, and b stays unflagged.
TEST_P(PlaceAtBorder, WritesThroughTheOwningChunkAndFlagsTheChunksOnTheSharedFace) {
    const BorderCase& c = GetParam();
    Voxel::PlaceBlock(VoxelInfo(c.index, c.fromB ? b : a), kStone);
    Chunk* owner = c.intoB ? b : a;
    Chunk* other = c.intoB ? a : b;
    EXPECT_EQ(owner->GetVoxelSimple(c.landsAt), kStone);
    // Counts over the whole other chunk, so a second copy written to any cell there would be
    // caught.
    EXPECT_EQ(std::count(other->VoxelData.begin(), other->VoxelData.end(), kStone), 0);
    EXPECT_EQ(a->FlaggedToUpdate, c.flagsA);
    EXPECT_EQ(b->FlaggedToUpdate, c.flagsB);
    ASSERT_EQ(Handlers(), std::vector<std::string>{"OnBlockPlace"});
    EXPECT_EQ(g_raised[0].blockThere, kStone) << "the handler reads the cell through the same chunk";
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlaceAtBorder,
    testing::Values(BorderCase{"PastTheRightFaceOfA", false, {4, 1, 2}, true, {0, 1, 2}, true, true},
                    BorderCase{"PastTheLeftFaceOfB", true, {-1, 1, 2}, false, {3, 1, 2}, true, true},
                    BorderCase{"OnTheSharedFaceFromInside", false, {3, 1, 2}, false, {3, 1, 2}, true, true},
                    BorderCase{"InsideA", false, {1, 1, 2}, false, {1, 1, 2}, true, false}),
    [](const testing::TestParamInfo<BorderCase>& i) { return std::string(i.param.name); });

struct AboveCase {
    std::uint16_t above;
    std::uint16_t expectAbove;
};

class DestroyUnder : public BlockEventsTest, public testing::WithParamInterface<AboveCase> {};

// Plant 8 directly above the destroyed stone becomes 0, while glass or ground in that place stays.
// The plant at height 3 is there to show that the removal does not work its way up the column.
TEST_P(DestroyUnder, APlantOnTopGoesWithTheBlockAndNothingHigherIsLookedAt) {
    const AboveCase& c = GetParam();
    a->SetVoxelSimple(1, 1, 1, kStone);
    a->SetVoxelSimple(1, 2, 1, c.above);
    a->SetVoxelSimple(1, 3, 1, 8);
    Voxel::DestroyBlock(VoxelInfo({1, 1, 1}, a));
    EXPECT_EQ(a->GetVoxelSimple(1, 1, 1), 0);
    EXPECT_EQ(a->GetVoxelSimple(1, 2, 1), c.expectAbove);
    EXPECT_EQ(a->GetVoxelSimple(1, 3, 1), 8) << "a second plant higher up stays";
    // Also guards the read of the first entry below.
    ASSERT_EQ(Handlers(), std::vector<std::string>{"OnBlockDestroy"}) << "the removed plant raises nothing";
    EXPECT_EQ(g_raised[0].objectName, CloneName(kStone));
}

INSTANTIATE_TEST_SUITE_P(Table, DestroyUnder,
                         testing::Values(AboveCase{8, 0}, AboveCase{kGlass, kGlass}, AboveCase{1, 1}));

// The placed block goes into the cell right above a surface block, and expectBelow is what that
// surface block is afterwards.
struct CoverCase {
    std::uint16_t placed;
    std::uint16_t expectBelow;
};

class PlaceOntoSurface : public BlockEventsTest, public testing::WithParamInterface<CoverCase> {};

// Stone and ground are solid and turn the 2 below into 1. Glass and leaves let light through and
// leave it at 2.
TEST_P(PlaceOntoSurface, OnlyASolidBlockWithTheDefaultRuleTurnsTheSurfaceIntoGround) {
    const CoverCase& c = GetParam();
    a->SetVoxelSimple(1, 1, 1, 2);
    Voxel::PlaceBlock(VoxelInfo({1, 2, 1}, a), c.placed);
    EXPECT_EQ(a->GetVoxelSimple(1, 2, 1), c.placed);
    EXPECT_EQ(a->GetVoxelSimple(1, 1, 1), c.expectBelow);
}

INSTANTIATE_TEST_SUITE_P(Table, PlaceOntoSurface,
                         testing::Values(CoverCase{kStone, 1}, CoverCase{1, 1}, CoverCase{kGlass, 2},
                                         CoverCase{kLeaves, 2},
                                         CoverCase{kNoEvents, 2}));  // solid, but no events: no rule

// The surface block is placed at (1,1,1), between the cell above it and the cell below it, which
// are both filled beforehand.
struct GrassCase {
    std::uint16_t above;
    std::uint16_t below;
    std::uint16_t expectThere;
    std::uint16_t expectBelow;
};

class GrassPlace : public BlockEventsTest, public testing::WithParamInterface<GrassCase> {};

// Two rules meet here. Any block above, even glass, turns the placed 2 into 1; then the default
// rule covers the cell below. With stone above and 2 below, both cells end as 1, while with
// nothing above the placed block stays 2 and only the one below becomes 1.
TEST_P(GrassPlace, ASurfaceBlockUnderAnOccupiedCellBecomesGroundAtOnce) {
    const GrassCase& c = GetParam();
    a->SetVoxelSimple(1, 2, 1, c.above);
    a->SetVoxelSimple(1, 0, 1, c.below);
    Voxel::PlaceBlock(VoxelInfo({1, 1, 1}, a), 2);
    EXPECT_EQ(a->GetVoxelSimple(1, 1, 1), c.expectThere);
    EXPECT_EQ(a->GetVoxelSimple(1, 0, 1), c.expectBelow);
    EXPECT_EQ(a->GetVoxelSimple(1, 2, 1), c.above);
    // The block turned into ground and the one covered below are written without events of their
    // own, so the single entry is the original placement.
    ASSERT_EQ(g_raised.size(), 1u);
    EXPECT_EQ(g_raised[0].objectName, CloneName(2));
    EXPECT_EQ(g_raised[0].blockThere, 2) << "the handler starts with the placed block in the world";
}

INSTANTIATE_TEST_SUITE_P(Table, GrassPlace,
                         testing::Values(GrassCase{kStone, 0, 1, 0}, GrassCase{kGlass, 0, 1, 0},
                                         GrassCase{0, 0, 2, 0},
                                         GrassCase{kStone, 2, 1, 1},  // then the default rule covers the 2 below
                                         GrassCase{0, 2, 2, 1},       // the surface block is solid itself
                                         GrassCase{0, kStone, 2, kStone}));

// raisedOn is the block type whose copy handles the event; it is not looked at when no handler is
// expected.
struct DoorCase {
    int button;
    std::uint16_t blockThere;
    std::uint16_t expect;
    std::vector<std::string> handlers;
    std::uint16_t raisedOn;
};

class DoorClick : public BlockEventsTest, public testing::WithParamInterface<DoorCase> {};

// The secondary button swaps 7 and 70. A change is handled by the new type, so opening 70 is noted
// on block 7, while a destroy is handled by the type that was there. The handler leaves a cell
// alone that holds neither of the two.
TEST_P(DoorClick, SecondaryTogglesThroughAChangePrimaryDestroys) {
    const DoorCase& c = GetParam();
    a->SetVoxelSimple(2, 1, 2, c.blockThere);
    door->OnMouseDown(c.button, VoxelInfo({2, 1, 2}, {2, 2, 2}, a));
    EXPECT_EQ(a->GetVoxelSimple(2, 1, 2), c.expect);
    EXPECT_EQ(a->GetVoxelSimple(2, 2, 2), 0) << "a door never builds against its face";
    EXPECT_EQ(Handlers(), c.handlers);
    // Cases that expect no event leave the list empty, and reading its first entry would be out of
    // bounds.
    if (!g_raised.empty()) {
        EXPECT_EQ(g_raised[0].objectName, CloneName(c.raisedOn));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DoorClick,
    testing::Values(DoorCase{1, 70, 7, {"OnBlockChange"}, 7}, DoorCase{1, 7, 70, {"OnBlockChange"}, 70},
                    DoorCase{0, 7, 0, {"OnBlockDestroy"}, 7}, DoorCase{0, 70, 0, {"OnBlockDestroy"}, 70},
                    DoorCase{1, kStone, kStone, {}, 0}, DoorCase{2, 7, 7, {}, 0}));

enum class Action { destroy, place, change };

void PrintTo(Action a, std::ostream* os) {
    *os << (a == Action::destroy ? "destroy" : a == Action::place ? "place" : "change");
}

class NetworkMode : public BlockEventsTest, public testing::WithParamInterface<Action> {};

// In network mode the call only sends: the cell, the update flag and the event list must be as
// before. The world changes later, through the Multiplayer variants tested below.
TEST_P(NetworkMode, ActionsLeaveTheLocalWorldAloneAndGoToTheClient) {
    voxeltest::FakeVoxelNetwork& net = GoOnline();
    a->SetVoxelSimple(1, 1, 1, kStone);
    const VoxelInfo info({1, 1, 1}, a);
    switch (GetParam()) {
        case Action::destroy: Voxel::DestroyBlock(info); break;
        case Action::place: Voxel::PlaceBlock(info, kGlass); break;
        case Action::change: Voxel::ChangeBlock(info, kGlass); break;
    }
    EXPECT_EQ(a->GetVoxelSimple(1, 1, 1), kStone);
    EXPECT_FALSE(a->FlaggedToUpdate);
    EXPECT_TRUE(g_raised.empty());
    using Sent = std::vector<std::pair<Index, std::uint16_t>>;
    const Sent none;
    // The message names the cell and the new block, which is 0 for a destroy and glass for the
    // other two.
    const Sent one{{Index(1, 1, 1), GetParam() == Action::destroy ? std::uint16_t{0} : kGlass}};
    EXPECT_EQ(net.placed, GetParam() == Action::change ? none : one) << "a destroy travels as a place of 0";
    EXPECT_EQ(net.changed, GetParam() == Action::change ? one : none);
}

INSTANTIATE_TEST_SUITE_P(Actions, NetworkMode, testing::Values(Action::destroy, Action::place, Action::change));

// One row per action. The two values differ only for a destroy: its handlers run before the cell
// is emptied and still read stone, while place and change write first and their handlers read
// glass.
struct VariantCase {
    const char* name;
    std::function<void(const VoxelInfo&)> act;
    std::vector<std::string> handlers;
    std::uint16_t seen;    // what every handler reads at the cell
    std::uint16_t result;  // the cell afterwards
    bool multiplayer;
};

// Any number other than -1 would do, so that a passed-on sender can be told from an event without
// one.
constexpr int kSender = 7;

void PrintTo(const VariantCase& c, std::ostream* os) { *os << c.name; }

class ActionEvents : public BlockEventsTest, public testing::WithParamInterface<VariantCase> {};

// A Multiplayer action raises the plain event first and the Multiplayer one second, both on the
// same copy. The local actions raise just the one.
TEST_P(ActionEvents, RaiseTheirEventsInOrderOnOneFreshCopy) {
    const VariantCase& c = GetParam();
    voxeltest::FakeVoxelNetwork* net = c.multiplayer ? &GoOnline() : nullptr;  // the echo is applied in network mode
    a->SetVoxelSimple(1, 1, 1, kStone);
    c.act(VoxelInfo({1, 1, 1}, a));

    EXPECT_EQ(a->GetVoxelSimple(1, 1, 1), c.result);
    EXPECT_TRUE(a->FlaggedToUpdate);
    ASSERT_EQ(Handlers(), c.handlers);
    for (std::size_t i = 0; i < g_raised.size(); ++i) {
        const Raised& r = g_raised[i];
        EXPECT_EQ(r.blockThere, c.seen) << r.handler;
        EXPECT_EQ(r.objectId, g_raised[0].objectId) << "both events on the same copy";
        EXPECT_FALSE(r.onTemplate);
        // The first handler on the copy must find 0 earlier calls and the second 1; a copy shared
        // with another action would start higher.
        EXPECT_EQ(r.earlierCalls, static_cast<int>(i)) << "a copy made for this action alone";
        EXPECT_EQ(r.sender, r.handler.ends_with("Multiplayer") ? kSender : -1);
    }
    if (net) {
        // Applying a change that came from the network must not send it out again, or two peers
        // could pass it back and forth without end.
        EXPECT_TRUE(net->placed.empty() && net->changed.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ActionEvents,
    testing::Values(
        VariantCase{"DestroyBlock", [](const VoxelInfo& v) { Voxel::DestroyBlock(v); }, {"OnBlockDestroy"}, kStone, 0,
                    false},
        VariantCase{"PlaceBlock", [](const VoxelInfo& v) { Voxel::PlaceBlock(v, kGlass); }, {"OnBlockPlace"}, kGlass,
                    kGlass, false},
        VariantCase{"ChangeBlock", [](const VoxelInfo& v) { Voxel::ChangeBlock(v, kGlass); }, {"OnBlockChange"},
                    kGlass, kGlass, false},
        VariantCase{"DestroyBlockMultiplayer", [](const VoxelInfo& v) { Voxel::DestroyBlockMultiplayer(v, kSender); },
                    {"OnBlockDestroy", "OnBlockDestroyMultiplayer"}, kStone, 0, true},
        VariantCase{"PlaceBlockMultiplayer",
                    [](const VoxelInfo& v) { Voxel::PlaceBlockMultiplayer(v, kGlass, kSender); },
                    {"OnBlockPlace", "OnBlockPlaceMultiplayer"}, kGlass, kGlass, true},
        VariantCase{"ChangeBlockMultiplayer",
                    [](const VoxelInfo& v) { Voxel::ChangeBlockMultiplayer(v, kGlass, kSender); },
                    {"OnBlockChange", "OnBlockChangeMultiplayer"}, kGlass, kGlass, true}),
    [](const testing::TestParamInfo<VariantCase>& i) { return std::string(i.param.name); });

// Two placements of the same type must not share a copy, so a behaviour cannot rely on fields it
// set during an earlier event.
TEST_F(BlockEventsTest, EveryEventRunsOnAFreshCopyThatLeavesAtTheEndOfTheFrame) {
    Voxel::PlaceBlock(VoxelInfo({1, 1, 1}, a), kStone);
    Voxel::PlaceBlock(VoxelInfo({2, 1, 1}, a), kStone);
    ASSERT_EQ(g_raised.size(), 2u);
    EXPECT_NE(g_raised[0].objectId, g_raised[1].objectId);
    for (const Raised& r : g_raised) {
        EXPECT_EQ(r.objectName, CloneName(kStone));
        EXPECT_FALSE(r.onTemplate);
        EXPECT_EQ(r.earlierCalls, 0) << "no state carried over from an earlier event";
        // Within the same frame the id still resolves, but the object is already marked as
        // destroyed. After the next step it resolves to null, which is why the entries keep ids.
        SceneObject* copy = rt.Resolve(r.objectId);
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(copy->IsDestroyed()) << "destroyed as soon as the handler returned";
    }
    EXPECT_EQ(blocks[kStone]->GetComponent<Recorded<DefaultVoxelEvents>>()->calls, 0) << "the template is never called";
    Step();
    for (const Raised& r : g_raised) EXPECT_EQ(rt.Resolve(r.objectId), nullptr);
}

// Covers the local and the Multiplayer paths, which both have to cope with a type that has no
// events component and still write the cell.
TEST_F(BlockEventsTest, ABlockTypeWithoutEventsStillWrites) {
    Voxel::PlaceBlock(VoxelInfo({1, 1, 1}, a), kNoEvents);
    EXPECT_EQ(a->GetVoxelSimple(1, 1, 1), kNoEvents);
    Voxel::ChangeBlockMultiplayer(VoxelInfo({2, 1, 1}, a), kNoEvents, kSender);
    EXPECT_EQ(a->GetVoxelSimple(2, 1, 1), kNoEvents);
    EXPECT_TRUE(g_raised.empty());
    Voxel::DestroyBlock(VoxelInfo({1, 1, 1}, a));
    Voxel::DestroyBlockMultiplayer(VoxelInfo({2, 1, 1}, a), kSender);
    EXPECT_EQ(a->GetVoxelSimple(1, 1, 1), 0);
    EXPECT_EQ(a->GetVoxelSimple(2, 1, 1), 0);
    EXPECT_TRUE(g_raised.empty());
}

TEST_F(BlockEventsTest, ACellInAChunkThatIsNotLoadedDropsTheWriteButStillRaisesEvents) {
    // Index z -1 would belong to the chunk behind a.
    const VoxelInfo outside({1, 1, -1}, a);  // a has no back neighbour
    Voxel::PlaceBlock(outside, kStone);
    EXPECT_FALSE(a->FlaggedToUpdate);
    ASSERT_EQ(Handlers(), std::vector<std::string>{"OnBlockPlace"});
    EXPECT_EQ(g_raised[0].objectName, CloneName(kStone));
    // Cleared so that the destroy below is checked by itself.
    g_raised.clear();
    Voxel::DestroyBlock(outside);  // reads 65535, which names the empty block
    ASSERT_EQ(Handlers(), std::vector<std::string>{"OnBlockDestroy"});
    EXPECT_EQ(g_raised[0].objectName, CloneName(0));
    // The handler runs on the empty block's copy but still reads the raw value for a cell that is
    // not loaded, so a behaviour may be given an id that names no block.
    EXPECT_EQ(g_raised[0].blockThere, Chunk::kNotLoaded);
}

TEST_F(BlockEventsTest, LookingMovesTheHighlightOntoTheVoxelCentreWithTheChunksRotation) {
    SceneObject* highlight = rt.CreateObject("selected block graphics");
    Renderer* r = highlight->AddComponent<Renderer>();
    // Starts hidden, so the check at the end shows that looking at a block is what turns the
    // highlight on.
    r->enabled = false;
    const glm::quat turn = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    // A quarter turn about the y axis makes the order of turning and moving visible, since an
    // unturned chunk would hide a mistake there.
    Chunk* turned = MakeChunk({2, 0, -1}, turn);
    ASSERT_EQ(turned->ChunkIndex, Index(2, 0, -1));

    defaults->OnLook(VoxelInfo({1, 2, 3}, turned));
    // Chunk index (2,0,-1) with side 4 puts the origin at (8,0,-4). The turn takes (1,2,3) to
    // (3,2,-1), so the highlight belongs at (11,2,-5).
    const glm::vec3 expected = glm::vec3(8, 0, -4) + turn * glm::vec3(1, 2, 3);
    const glm::vec3 at = highlight->transform().position();
    EXPECT_NEAR(at.x, expected.x, 1e-4f);
    EXPECT_NEAR(at.y, expected.y, 1e-4f);
    EXPECT_NEAR(at.z, expected.z, 1e-4f);
    EXPECT_TRUE(r->enabled);
    const glm::quat q = highlight->transform().rotation();
    EXPECT_NEAR(std::abs(glm::dot(q, turn)), 1.0f, 1e-5f);
}

}  // namespace
}  // namespace kv
