// The held block cycled with the Q key, and a block type's id kept in its template's name.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "interaction/ExampleInventory.h"
#include "core/Voxel.h"
#include "platform/Input.h"
#include "platform/Runtime.h"

namespace kv {
namespace {

// HeldBlock and the Input state are static and outlive the runtime, so they are reset both before
// and after each test.
class ExampleInventoryTest : public testing::Test {
protected:
    ExampleInventoryTest() {
        Input::Reset();
        ExampleInventory::HeldBlock = 0;
        rt.AddService(&input);
        inventory = rt.CreateObject("inventory")->AddComponent<ExampleInventory>();
    }
    ~ExampleInventoryTest() override {
        rt.RemoveService(&input);
        Input::Reset();
        ExampleInventory::HeldBlock = 0;
    }
    void Frame(bool pressQ) {
        // Each feed counts as a new press even though no release is fed, so calling this
        // repeatedly steps once per call.
        if (pressQ) Input::FeedKeyDown('q');
        rt.step(0.02);
    }

    Runtime rt;
    InputService input;
    ExampleInventory* inventory = nullptr;
};

TEST_F(ExampleInventoryTest, QStepsThroughZeroToTwentySevenAndWraps) {
    for (int expected = 1; expected <= 27; ++expected) {
        Frame(true);
        ASSERT_EQ(inventory->bl, expected);
        ASSERT_EQ(ExampleInventory::HeldBlock, expected);
    }
    // The 28th press: 27 + 1 = 28 is past the last block, so the count returns to 0.
    Frame(true);
    EXPECT_EQ(inventory->bl, 0) << "28 wraps to 0";
    EXPECT_EQ(ExampleInventory::HeldBlock, 0);
}

TEST_F(ExampleInventoryTest, EveryFrameCopiesItsBlockOverAnyOtherChoice) {
    Frame(true);
    Frame(true);
    ExampleInventory::HeldBlock = 9;  // as the hotbar would
    // The component writes its own `bl` into HeldBlock even without a key, so the 9 set from
    // outside lasts only until this frame.
    Frame(false);
    EXPECT_EQ(inventory->bl, 2) << "no key, no step";
    EXPECT_EQ(ExampleInventory::HeldBlock, 2);
    Input::FeedKeyDown('e');
    rt.step(0.02);
    EXPECT_EQ(inventory->bl, 2) << "only Q steps";
}

class BlockIdTest : public testing::TestWithParam<std::uint16_t> {
protected:
    Runtime rt;
};

// The id has no store of its own here: it is written into the object's name and parsed back out,
// so renaming the object changes the id.
TEST_P(BlockIdTest, SetIdNamesTheObjectAndGetIdReadsTheNumberBack) {
    Voxel* v = rt.CreateTemplate("whatever")->AddComponent<Voxel>();
    v->SetID(GetParam());
    EXPECT_EQ(v->Object().name, "block_" + std::to_string(GetParam()));
    EXPECT_EQ(v->GetID(), GetParam());
}

// Covers ids of one, two and five digits, with both ends of the 16-bit range.
INSTANTIATE_TEST_SUITE_P(Ids, BlockIdTest, testing::Values(0, 12, 70, 65535));

TEST(BlockId, GetIdParsesTheSecondPieceOfTheName) {
    Runtime rt;
    Voxel* v = rt.CreateTemplate("block_12")->AddComponent<Voxel>();
    EXPECT_EQ(v->GetID(), 12);
    v->Object().name = "block_8_old";
    // Split at the underscores, the name gives "block", "8" and "old", and the second piece is
    // used. The answer changes from 12 to 8, so the id is read anew and not cached.
    EXPECT_EQ(v->GetID(), 8);
}

}  // namespace
}  // namespace kv
