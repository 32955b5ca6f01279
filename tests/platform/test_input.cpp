// Held keys: what a keyboard or an input script feeds, and the movement axes they drive.
#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include "platform/Input.h"
#include "platform/Runtime.h"

namespace kv {
namespace {

// Input keeps its state in statics, so it is reset before and after each test; otherwise held
// keys, fed axes or pad bindings would leak from one test into the next.
struct InputTest : testing::Test {
    Runtime rt;
    InputService input;
    void SetUp() override {
        Input::Reset();
        rt.AddService(&input);
    }
    void TearDown() override { Input::Reset(); }
    // One step of a 60th of a second. Tests feed first, run a frame and then ask, since the
    // service takes up the fed input during the step.
    void Frame() { rt.step(1.0 / 60); }
};

TEST_F(InputTest, AKeyIsPressedOnceAndHeldUntilItGoesUp) {
    Input::FeedKeyDown('w');
    Frame();
    EXPECT_TRUE(Input::KeyPressed('w'));
    EXPECT_TRUE(Input::KeyHeld('w'));
    // Nothing is fed in these frames: a key stays held without repeated down events, while its
    // press belongs to the first frame alone.
    for (int i = 0; i < 100; ++i) Frame();
    EXPECT_FALSE(Input::KeyPressed('w'));
    EXPECT_TRUE(Input::KeyHeld('w'));
    EXPECT_FLOAT_EQ(Input::Axis("Vertical"), 1) << "held for a hundred frames, still walking";
    Input::FeedKeyUp('w');
    Frame();
    EXPECT_FALSE(Input::KeyHeld('w'));
    EXPECT_FLOAT_EQ(Input::Axis("Vertical"), 0);
}

TEST_F(InputTest, DownAndUpInOneFrameIsAPressWithoutAHold) {
    Input::FeedKeyDown(' ');
    // The key is up again before any frame has run, so a service that looked only at the final
    // state would miss the tap.
    Input::FeedKeyUp(' ');
    Frame();
    EXPECT_TRUE(Input::KeyPressed(' '));
    EXPECT_FALSE(Input::KeyHeld(' '));
}

TEST_F(InputTest, MovementKeysMakeTheAxes) {
    // The keys of a row go down together, and the two numbers are the axes expected after one
    // frame.
    struct Case {
        std::vector<int> keys;
        float horizontal, vertical;
    };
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
        // Releasing the keys brings both axes back to 0, which the next row needs for a clean
        // start.
        for (int k : c.keys) Input::FeedKeyUp(k);
        Frame();
        EXPECT_FLOAT_EQ(Input::Axis("Horizontal"), 0);
        EXPECT_FLOAT_EQ(Input::Axis("Vertical"), 0);
    }
}

TEST_F(InputTest, WithoutMovementKeysTheFedAxesStay) {
    Input::FeedAxis("Horizontal", 0.5f);  // the on-screen stick
    Frame();
    // The second frame shows that a fed axis value is kept, not used up by the frame that first
    // saw it.
    Frame();
    EXPECT_FLOAT_EQ(Input::Axis("Horizontal"), 0.5f);
    Input::FeedKeyDown('e');  // not a movement key
    Frame();
    EXPECT_FLOAT_EQ(Input::Axis("Horizontal"), 0.5f);
}

TEST_F(InputTest, ReleasingAllKeysStopsWalking) {
    Input::FeedKeyDown('d');
    Frame();
    // No key-up is fed for the held key; this call alone has to end the hold and let the axis fall
    // back to 0.
    Input::ReleaseAllKeys();
    Frame();
    EXPECT_FALSE(Input::KeyHeld('d'));
    EXPECT_FLOAT_EQ(Input::Axis("Horizontal"), 0);
}

// The game's bindings as a test table: sticks walk and look, buttons and a trigger name actions.
PadBindings TestBindings() {
    PadBindings b;
    // The action Place is bound here and to the right trigger below, so that a test can hold it
    // from two sources.
    b.buttons = {{PadButton::A, "Jump"}, {PadButton::Start, "Settings"}, {PadButton::X, "Place"}};
    b.triggers = {{PadAxis::RightTrigger, "Place"}};
    // The last number is the scale. In Position mode a fully pushed stick gives an axis of 1; in
    // Rate mode it gives 6 units a second, so 0.1 in a frame of a 60th.
    b.sticks = {{PadAxis::LeftX, PadAxis::LeftY, "Horizontal", "Vertical", PadStickBinding::Mode::Position, 1},
                {PadAxis::RightX, PadAxis::RightY, "Mouse X", "Mouse Y", PadStickBinding::Mode::Rate, 6}};
    return b;
}

TEST_F(InputTest, PadButtonsAndTriggersAreActionsReadLikeKeys) {
    Input::SetPadBindings(TestBindings());
    Input::FeedPadButton(PadButton::A, true);
    Frame();
    EXPECT_TRUE(Input::ActionPressed("Jump"));
    EXPECT_TRUE(Input::ActionHeld("Jump"));
    // With nothing new fed the press is over after one frame, but the hold goes on.
    Frame();
    EXPECT_FALSE(Input::ActionPressed("Jump"));
    EXPECT_TRUE(Input::ActionHeld("Jump"));
    Input::FeedPadButton(PadButton::A, false);
    Frame();
    EXPECT_TRUE(Input::ActionReleased("Jump"));
    EXPECT_FALSE(Input::ActionHeld("Jump"));

    // A trigger past half way holds its action; below, it lets go.
    Input::FeedPadAxis(PadAxis::RightTrigger, 0.4f);
    Frame();
    EXPECT_FALSE(Input::ActionHeld("Place"));
    Input::FeedPadAxis(PadAxis::RightTrigger, 0.9f);
    Frame();
    EXPECT_TRUE(Input::ActionPressed("Place"));
    // The same action from a button too: it stays held while either holds it.
    Input::FeedPadButton(PadButton::X, true);
    // The trigger lets go in the same frame in which the button goes down. The action was held
    // before and is held after, so it counts as neither pressed nor released.
    Input::FeedPadAxis(PadAxis::RightTrigger, 0);
    Frame();
    EXPECT_TRUE(Input::ActionHeld("Place"));
    EXPECT_FALSE(Input::ActionPressed("Place"));
    EXPECT_FALSE(Input::ActionReleased("Place"));
    // The last source lets go, and now the release is reported.
    Input::FeedPadButton(PadButton::X, false);
    Frame();
    EXPECT_TRUE(Input::ActionReleased("Place"));
}

TEST_F(InputTest, APadButtonTappedWithinOneFrameIsPressedAndReleased) {
    Input::SetPadBindings(TestBindings());
    Input::FeedPadButton(PadButton::Start, true);
    // Both events arrive before the frame, so it reports the press and the release together and no
    // hold; the frame after that reports nothing.
    Input::FeedPadButton(PadButton::Start, false);
    Frame();
    EXPECT_TRUE(Input::PadPressed(PadButton::Start));
    EXPECT_FALSE(Input::PadHeld(PadButton::Start));
    EXPECT_TRUE(Input::ActionPressed("Settings"));
    EXPECT_TRUE(Input::ActionReleased("Settings"));
    Frame();
    EXPECT_FALSE(Input::ActionPressed("Settings"));
}

TEST_F(InputTest, TheLeftStickWalksOutsideItsDeadZoneAndAKeyWins) {
    Input::SetPadBindings(TestBindings());
    // Together the two values are about 0.14 long, inside the dead zone of 0.2 whether it is
    // measured per axis or over both.
    Input::FeedPadAxis(PadAxis::LeftX, 0.1f);  // inside the dead zone: resting
    Input::FeedPadAxis(PadAxis::LeftY, 0.1f);
    Frame();
    EXPECT_FLOAT_EQ(Input::Axis("Vertical"), 0);
    Input::FeedPadAxis(PadAxis::LeftX, 0);
    Input::FeedPadAxis(PadAxis::LeftY, 1);
    Frame();
    // The rescaling keeps the full range: (1 - 0.2) / 0.8 is 1.
    EXPECT_FLOAT_EQ(Input::Axis("Vertical"), 1);
    EXPECT_FLOAT_EQ(Input::Axis("Horizontal"), 0);
    Input::FeedPadAxis(PadAxis::LeftY, 0.6f);  // rescaled past the dead zone: (0.6 - 0.2) / 0.8
    Frame();
    // Compared with a tolerance because 0.6 and 0.2 have no exact binary form.
    EXPECT_NEAR(Input::Axis("Vertical"), 0.5f, 1e-5f);
    // The stick is still at 0.6, worth 0.5 on the axis. The result has to be -1 and not the sum,
    // -0.5.
    Input::FeedKeyDown('s');
    Frame();
    EXPECT_FLOAT_EQ(Input::Axis("Vertical"), -1) << "a held movement key wins over the stick";
    Input::FeedKeyUp('s');
    // Key and stick let go in the same frame, so neither may leave its last value behind on the
    // axis.
    Input::FeedPadAxis(PadAxis::LeftY, 0);
    Frame();
    EXPECT_FLOAT_EQ(Input::Axis("Vertical"), 0) << "the stick back at rest stops the walk";
    // At rest it leaves the axes to the on-screen stick.
    Input::FeedAxis("Horizontal", 0.5f);
    Frame();
    EXPECT_FLOAT_EQ(Input::Axis("Horizontal"), 0.5f);
}

TEST_F(InputTest, TheRightStickLooksAtARatePerRealSecondBesideTheMouse) {
    Input::SetPadBindings(TestBindings());
    Input::FeedPadAxis(PadAxis::RightX, 1);
    Frame();
    EXPECT_NEAR(Input::Axis("Mouse X"), 6.0 / 60, 1e-5) << "6 units a second, a 60th of a second";
    Frame();
    EXPECT_NEAR(Input::Axis("Mouse X"), 6.0 / 60, 1e-5) << "per frame, not piling up";
    Input::FeedAxis("Mouse X", 0.25f);  // the mouse moved this frame as well
    Frame();
    // The two sources add up: 0.25 from the mouse and 0.1 from the stick make 0.35.
    EXPECT_NEAR(Input::Axis("Mouse X"), 0.25 + 6.0 / 60, 1e-5);
    Input::FeedPadAxis(PadAxis::RightX, 0);
    Frame();
    // Just the stick's share goes away, so it must be kept apart from the fed value and not be
    // added into it.
    EXPECT_NEAR(Input::Axis("Mouse X"), 0.25, 1e-5) << "what the mouse fed stays until it feeds again";
    rt.step(1.0 / 30);
    Input::FeedPadAxis(PadAxis::RightY, -1);  // pulled back: looks down
    rt.step(1.0 / 30);
    // A step of a 30th is twice as long as in Frame(), so the share doubles to 0.2: the rate goes
    // by time and not by frames.
    EXPECT_NEAR(Input::Axis("Mouse Y"), -6.0 / 30, 1e-5);
}

TEST_F(InputTest, WithoutBindingsPadsFeedNoAxesOrActions) {
    Input::FeedPadAxis(PadAxis::LeftY, 1);
    Input::FeedPadButton(PadButton::A, true);
    Frame();
    // The raw state of the pad can be read without bindings; the axes and actions need them.
    EXPECT_TRUE(Input::PadHeld(PadButton::A));
    EXPECT_FLOAT_EQ(Input::PadAxisValue(PadAxis::LeftY), 1);
    EXPECT_FLOAT_EQ(Input::Axis("Vertical"), 0);
    EXPECT_FALSE(Input::ActionHeld("Jump"));
    // Sticks run from -1 to 1 and triggers from 0 to 1, so 7 becomes 1 and the trigger's -1
    // becomes 0.
    Input::FeedPadAxis(PadAxis::LeftX, 7);  // out of range: clamped
    Input::FeedPadAxis(PadAxis::LeftTrigger, -1);
    Frame();
    EXPECT_FLOAT_EQ(Input::PadAxisValue(PadAxis::LeftX), 1);
    EXPECT_FLOAT_EQ(Input::PadAxisValue(PadAxis::LeftTrigger), 0);
}

// Needs no fixture, as looking up a name depends on neither the runtime nor any fed input.
TEST(InputKeyNames, SdlNamesGiveTheCodesTheWindowFeeds) {
    // Either case of a letter gives the lower-case code, the one that the tests above feed.
    EXPECT_EQ(Input::KeyFromName("W"), 'w');
    EXPECT_EQ(Input::KeyFromName("w"), 'w');
    EXPECT_EQ(Input::KeyFromName("Space"), ' ');
    EXPECT_EQ(Input::KeyFromName("Escape"), 27);
    EXPECT_EQ(Input::KeyFromName("1"), '1');
    EXPECT_EQ(Input::KeyFromName("F1"), SDLK_F1);
    EXPECT_EQ(Input::KeyFromName("Up"), SDLK_UP);
    EXPECT_EQ(Input::KeyFromName("Left Shift"), SDLK_LSHIFT);
    // 0 means that no key has this name, so callers must check for it before using the result as a
    // key. An empty name gives the same answer.
    EXPECT_EQ(Input::KeyFromName("Nonsense"), 0);
    EXPECT_EQ(Input::KeyFromName(""), 0);
}

}  // namespace
}  // namespace kv
