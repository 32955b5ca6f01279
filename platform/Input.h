#pragma once
// Input state read by components: named axes, keys that went down this frame and keys held,
// pointer buttons and position. Devices, input scripts and tests feed it between frames; the
// input service takes the fed state over when the frame samples input. Key codes are SDL key
// codes: letters are their lower-case char, Escape 27, Space 32.
//
// Held keys drive the movement axes: W/S and the up/down arrows "Vertical", D/A and the
// right/left arrows "Horizontal". While such a key is held (and in the frame it is released) the
// sample writes both axes; otherwise they keep what was fed (the on-screen stick feeds them).
//
// Game controllers feed their buttons and axes (all connected pads together); the sample turns
// them into named axes and actions through the bindings the game sets (PadBindings.h).
#include <set>
#include <string>
#include <map>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/PadBindings.h"
#include "platform/Runtime.h"

namespace kv {

class Input {
public:
    static float Axis(const std::string& name);
    static bool KeyPressed(int key);  // went down this frame; letters are their lower-case char
    static bool KeyHeld(int key);     // down now (a key pressed and released in one frame is not)
    static bool PointerDown(int button);  // went down this frame
    static bool PointerUp(int button);    // came up this frame
    static bool PointerHeld(int button);
    static glm::vec2 PointerPosition();

    // Touches other than the primary one (the primary finger is pointer 0). A touch is listed
    // from the frame it began in to the frame it ended in.
    struct Touch {
        int id;
        glm::vec2 position;
        bool began;
        bool ended;
    };
    static const std::vector<Touch>& Touches();

    // Game controllers: buttons held now or gone down this frame, and axes (PadBindings.h).
    static bool PadHeld(PadButton button);
    static bool PadPressed(PadButton button);
    static float PadAxisValue(PadAxis axis);
    // Actions are the names the bindings give to pad inputs; they are read like keys.
    static bool ActionPressed(const std::string& action);   // began this frame
    static bool ActionHeld(const std::string& action);      // held now
    static bool ActionReleased(const std::string& action);  // ended this frame
    static void SetPadBindings(PadBindings bindings);

    // Feeding (devices and test scripts).
    static void FeedAxis(const std::string& name, float value);
    static void FeedKeyDown(int key);
    static void FeedKeyUp(int key);
    static void ReleaseAllKeys();  // the window lost the keyboard
    static void FeedPointerDown(int button, glm::vec2 position);
    static void FeedPointerUp(int button, glm::vec2 position);
    static void FeedPointerPosition(glm::vec2 position);
    static void FeedTouchDown(int id, glm::vec2 position);
    static void FeedTouchMove(int id, glm::vec2 position);
    static void FeedTouchUp(int id, glm::vec2 position);
    static void FeedPadButton(PadButton button, bool down);
    static void FeedPadAxis(PadAxis axis, float value);

    static void Sample();  // the fed events become this frame's state
    static void Reset();   // also forgets the pad bindings

    // The key code of an SDL key name ("W", "Space", "Escape", "1", "F1", "Up"); 0 if unknown.
    static int KeyFromName(const std::string& name);
};

// Samples input at its place in the frame.
class InputService final : public FrameService {
public:
    void SampleInput() override { Input::Sample(); }
};

}  // namespace kv
