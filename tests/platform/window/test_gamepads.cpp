// Game controllers through SDL's virtual joysticks: a pad plugged in is opened and one pulled
// out is closed (what it held is let go), buttons and axes reach Input as SDL's layout names
// them (sticks up positive, triggers 0 to 1), and two pads act as one.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/Input.h"
#include "platform/Runtime.h"
#include "platform/window/Gamepads.h"
#include "platform/window/Window.h"

namespace kv {
namespace {

// Each test follows the same cycle: Plug attaches a virtual pad, the setters change what it holds,
// and Frame carries that through SDL's event queue into pads and then Input. Nothing a test sets
// is visible in Input before the next Frame.
class GamepadsTest : public testing::Test {
protected:
    void SetUp() override {
        Input::Reset();
        rt.AddService(&input);
        // A skip here keeps the test body from running, but GoogleTest still calls TearDown, which
        // then finds no attached pads.
        if (!pads.Start()) GTEST_SKIP() << "SDL's game controller subsystem does not start here";
    }
    void TearDown() override {
        // Last first: detaching one renumbers those after it.
        for (auto it = attached.rbegin(); it != attached.rend(); ++it) SDL_JoystickDetachVirtual(*it);
        // The detaches above only queue removal events; polling them here lets pads handle them
        // before it is stopped.
        Pump();
        pads.Stop();
        Input::Reset();
    }
    // A virtual pad in SDL's game controller layout; its handle for setting what it holds.
    SDL_Joystick* Plug() {
        // Zeroed first, so the fields not set below, the callbacks among them, stay empty.
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        d.name = "Test pad";
        const int index = SDL_JoystickAttachVirtualEx(&d);
        EXPECT_GE(index, 0) << SDL_GetError();
        if (index < 0) return nullptr;
        attached.push_back(index);
        // SDL counts the opens of a joystick, so this handle is separate from the one pads opens,
        // and closing it leaves the pad open there.
        return SDL_JoystickOpen(index);
    }
    void Unplug(SDL_Joystick* j) {
        // Read before the close, while the handle is still valid. The instance id stays with the
        // pad, whereas the device index that detaching needs can shift as others come and go, so
        // the loop looks it up.
        const SDL_JoystickID id = SDL_JoystickInstanceID(j);
        SDL_JoystickClose(j);
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                SDL_JoystickDetachVirtual(i);
                std::erase(attached, i);
            }
    }
    // SDL_PollEvent also updates the joysticks, which is when values set on a virtual pad take
    // effect and become events.
    void Pump() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) pads.Handle(e);
    }
    // Events go in before the step, so a change made ahead of Frame counts in that very frame.
    void Frame() {
        Pump();
        rt.step(1.0 / 60);
    }

    Runtime rt;
    InputService input;
    Gamepads pads;
    // Device indices as SDL gave them on attaching, in ascending use by Plug, which is why
    // TearDown walks them backwards.
    std::vector<int> attached;
};

TEST_F(GamepadsTest, APadPluggedInIsOpenedAndOnePulledOutLetsGoOfItsButtons) {
    SDL_Joystick* pad = Plug();
    ASSERT_NE(pad, nullptr);
    Frame();
    EXPECT_EQ(pads.Count(), 1);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    Frame();
    EXPECT_TRUE(Input::PadPressed(PadButton::A));
    EXPECT_TRUE(Input::PadHeld(PadButton::A));
    Frame();
    EXPECT_FALSE(Input::PadPressed(PadButton::A)) << "pressed only in the frame it went down";
    EXPECT_TRUE(Input::PadHeld(PadButton::A));

    Unplug(pad);
    Frame();
    EXPECT_EQ(pads.Count(), 0);
    EXPECT_FALSE(Input::PadHeld(PadButton::A)) << "a pad pulled out holds nothing";

    // Plugged in again later: it works as before.
    pad = Plug();
    ASSERT_NE(pad, nullptr);
    Frame();
    EXPECT_EQ(pads.Count(), 1);
    // A different button from the one held at the unplugging, so a leftover A could not make this
    // pass.
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_START, 1);
    Frame();
    EXPECT_TRUE(Input::PadHeld(PadButton::Start));
    SDL_JoystickClose(pad);
}

TEST_F(GamepadsTest, SticksCountUpAsPositiveAndTriggersFromNothingToAll) {
    SDL_Joystick* pad = Plug();
    ASSERT_NE(pad, nullptr);
    Frame();
    // SDL counts a stick pushed away as negative, so the full -32768 has to arrive as +1.
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -32768);  // pushed away
    // About half of the range: 16384 / 32767 is roughly 0.5.
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX, 16384);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    Frame();
    EXPECT_FLOAT_EQ(Input::PadAxisValue(PadAxis::LeftY), 1);
    EXPECT_NEAR(Input::PadAxisValue(PadAxis::RightX), 0.5f, 0.01f);
    EXPECT_FLOAT_EQ(Input::PadAxisValue(PadAxis::RightTrigger), 1);
    EXPECT_FLOAT_EQ(Input::PadAxisValue(PadAxis::LeftTrigger), 0);
    SDL_JoystickClose(pad);
}

TEST_F(GamepadsTest, TwoPadsActAsOne) {
    SDL_Joystick* first = Plug();
    SDL_Joystick* second = Plug();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    Frame();
    EXPECT_EQ(pads.Count(), 2);
    SDL_JoystickSetVirtualButton(first, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(second, SDL_CONTROLLER_BUTTON_A, 1);
    // 8000 is about 0.24 and -32767 is -1. Distance from the centre decides, with the sign kept;
    // taking the larger number would give 0.24.
    SDL_JoystickSetVirtualAxis(first, SDL_CONTROLLER_AXIS_LEFTX, 8000);
    SDL_JoystickSetVirtualAxis(second, SDL_CONTROLLER_AXIS_LEFTX, -32767);
    Frame();
    // The release of one pad arrives as its own event and must not clear the button for both.
    SDL_JoystickSetVirtualButton(first, SDL_CONTROLLER_BUTTON_A, 0);
    Frame();
    EXPECT_TRUE(Input::PadHeld(PadButton::A)) << "the other pad still holds it";
    EXPECT_FLOAT_EQ(Input::PadAxisValue(PadAxis::LeftX), -1) << "the pad pushed furthest";
    SDL_JoystickClose(first);
    SDL_JoystickClose(second);
}

TEST(PadAxes, SdlValuesBecomeInputsRanges) {
    // SDL's range is lopsided, yet both ends must land on exactly 1 and -1: dividing -32768 by
    // 32767 would give about -1.00003, which EXPECT_FLOAT_EQ rejects.
    EXPECT_FLOAT_EQ(PadAxisFromSdl(PadAxis::LeftX, 32767), 1);
    EXPECT_FLOAT_EQ(PadAxisFromSdl(PadAxis::LeftX, -32768), -1);
    EXPECT_FLOAT_EQ(PadAxisFromSdl(PadAxis::LeftY, -32768), 1);
    EXPECT_FLOAT_EQ(PadAxisFromSdl(PadAxis::RightY, 32767), -1);
    EXPECT_FLOAT_EQ(PadAxisFromSdl(PadAxis::LeftTrigger, 0), 0);
    // Below zero a trigger is held at 0 instead of becoming a small negative value.
    EXPECT_FLOAT_EQ(PadAxisFromSdl(PadAxis::LeftTrigger, -100), 0);
    EXPECT_FLOAT_EQ(PadAxisFromSdl(PadAxis::RightTrigger, 32767), 1);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with this macro, Clang through __has_feature. That check is nested
// because a compiler without __has_feature could not parse the call in the same condition.
#define KV_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_UNDER_ASAN 1
#endif
#endif

// The window starts SDL's game controllers itself and hands their events on as it polls.
TEST(WindowGamepads, TheWindowOpensPadsAndFeedsTheirButtons) {
#ifdef KV_UNDER_ASAN
    GTEST_SKIP() << "the GL driver keeps allocations the leak checker would report";
#else
    // Without a display SDL renders offscreen; the final 0 keeps a driver already chosen in the
    // environment. It has to be set before the window starts SDL's video.
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // SDL drops pad events while no window has the keyboard, as a test's window may not.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    Input::Reset();
    std::string error;
    WindowOptions o;
    o.size = WindowExtent{320, 180};
    o.vsync = false;
    std::unique_ptr<Window> window = Window::Open(o, error);
    if (!window) GTEST_SKIP() << error;
    EXPECT_EQ(Window::Current(), window.get());
    SDL_VirtualJoystickDesc d{};
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    const int index = SDL_JoystickAttachVirtualEx(&d);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* pad = SDL_JoystickOpen(index);
    // The pad was attached after the window opened, so it is found through the event polled here.
    window->SampleInput();
    EXPECT_EQ(window->GamepadCount(), 1);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    window->SampleInput();
    // No Runtime steps in this test, so Input is sampled by hand after the window has passed its
    // events on.
    Input::Sample();
    EXPECT_TRUE(Input::PadHeld(PadButton::A));
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(index);
    window->SampleInput();
    EXPECT_EQ(window->GamepadCount(), 0);
    Input::Sample();
    EXPECT_FALSE(Input::PadHeld(PadButton::A));
    window.reset();
    SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
    EXPECT_EQ(Window::Current(), nullptr);
    Input::Reset();
#endif
}

}  // namespace
}  // namespace kv
