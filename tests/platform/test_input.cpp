// Held keys: what a keyboard or an input script feeds, and the movement axes they drive.
#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include "platform/Input.h"
#include "platform/Runtime.h"

namespace kv {
namespace {

// Input's state is static and outlives each test's Runtime, so it is reset before and after every
// test; a key left held would otherwise drive the axes of the next one.
struct InputTest : testing::Test {
    Runtime rt;
    InputService input;
    void SetUp() override {
        Input::Reset();
        rt.AddService(&input);
    }
    void TearDown() override { Input::Reset(); }
    void Frame() { rt.step(1.0 / 60); }
};

// KeyPressed reports the change and is true for the frame of the key-down only, while KeyHeld
// reports the state and lasts until the key-up. No repeated key-down is fed during the hundred
// frames.
TEST_F(InputTest, AKeyIsPressedOnceAndHeldUntilItGoesUp) {
    Input::FeedKeyDown('w');
    Frame();
    EXPECT_TRUE(Input::KeyPressed('w'));
    EXPECT_TRUE(Input::KeyHeld('w'));
    for (int i = 0; i < 100; ++i) Frame();
    EXPECT_FALSE(Input::KeyPressed('w'));
    EXPECT_TRUE(Input::KeyHeld('w'));
    EXPECT_FLOAT_EQ(Input::Axis("Vertical"), 1) << "held for a hundred frames, still walking";
    Input::FeedKeyUp('w');
    Frame();
    EXPECT_FALSE(Input::KeyHeld('w'));
    EXPECT_FLOAT_EQ(Input::Axis("Vertical"), 0);
}

// Both events arrive before the frame is stepped. Looking only at the final state would lose the
// tap, so the press is kept apart from the hold.
TEST_F(InputTest, DownAndUpInOneFrameIsAPressWithoutAHold) {
    Input::FeedKeyDown(' ');
    Input::FeedKeyUp(' ');
    Frame();
    EXPECT_TRUE(Input::KeyPressed(' '));
    EXPECT_FALSE(Input::KeyHeld(' '));
}

TEST_F(InputTest, MovementKeysMakeTheAxes) {
    struct Case {
        std::vector<int> keys;
        float horizontal, vertical;
    };
    // Each axis depends on whether either key of a direction is down, not on how many are: 'a'
    // with the left arrow gives -1, not -2. The axes are also independent, so 'w' with 'd' gives
    // (1, 1) and is not scaled to length 1.
    for (const Case& c : std::vector<Case>{
             {{'w'}, 0, 1},
             {{'s'}, 0, -1},
             {{'a'}, -1, 0},
             {{'d'}, 1, 0},
             {{SDLK_UP}, 0, 1},
             {{SDLK_DOWN}, 0, -1},
             {{SDLK_LEFT}, -1, 0},
             {{SDLK_RIGHT}, 1, 0},
             {{'w', 'd'}, 1, 1},
             {{'w', 's'}, 0, 0},  // opposite keys cancel
             {{'a', SDLK_LEFT}, -1, 0},  // two keys for one direction are not faster
         }) {
        for (int k : c.keys) Input::FeedKeyDown(k);
        Frame();
        EXPECT_FLOAT_EQ(Input::Axis("Horizontal"), c.horizontal) << c.keys.size() << " keys, first " << c.keys[0];
        EXPECT_FLOAT_EQ(Input::Axis("Vertical"), c.vertical) << c.keys.size() << " keys, first " << c.keys[0];
        // Releasing the keys and stepping once more lets the next case start with nothing held,
        // and checks that the axes fall back to 0.
        for (int k : c.keys) Input::FeedKeyUp(k);
        Frame();
        EXPECT_FLOAT_EQ(Input::Axis("Horizontal"), 0);
        EXPECT_FLOAT_EQ(Input::Axis("Vertical"), 0);
    }
}

// A fed axis value is kept across frames without being fed again. Key handling may override it
// only while a movement key is down; treating any held key as movement input would turn 0.5 into 0
// once 'e' goes down.
TEST_F(InputTest, WithoutMovementKeysTheFedAxesStay) {
    Input::FeedAxis("Horizontal", 0.5f);  // the on-screen stick
    Frame();
    Frame();
    EXPECT_FLOAT_EQ(Input::Axis("Horizontal"), 0.5f);
    Input::FeedKeyDown('e');  // not a movement key
    Frame();
    EXPECT_FLOAT_EQ(Input::Axis("Horizontal"), 0.5f);
}

TEST_F(InputTest, ReleasingAllKeysStopsWalking) {
    Input::FeedKeyDown('d');
    Frame();
    // No FeedKeyUp follows, so this call alone has to end the hold and bring the axis back to 0.
    Input::ReleaseAllKeys();
    Frame();
    EXPECT_FALSE(Input::KeyHeld('d'));
    EXPECT_FLOAT_EQ(Input::Axis("Horizontal"), 0);
}

// Letter names match in either case and give the lowercase code, the same one the tests feed as
// 'w'. Unknown and empty names both give 0, so 0 means "no key".
TEST(InputKeyNames, SdlNamesGiveTheCodesTheWindowFeeds) {
    EXPECT_EQ(Input::KeyFromName("W"), 'w');
    EXPECT_EQ(Input::KeyFromName("w"), 'w');
    EXPECT_EQ(Input::KeyFromName("Space"), ' ');
    EXPECT_EQ(Input::KeyFromName("Escape"), 27);
    EXPECT_EQ(Input::KeyFromName("1"), '1');
    EXPECT_EQ(Input::KeyFromName("F1"), SDLK_F1);
    EXPECT_EQ(Input::KeyFromName("Up"), SDLK_UP);
    EXPECT_EQ(Input::KeyFromName("Left Shift"), SDLK_LSHIFT);
    EXPECT_EQ(Input::KeyFromName("Nonsense"), 0);
    EXPECT_EQ(Input::KeyFromName(""), 0);
}

}  // namespace
}  // namespace kv
