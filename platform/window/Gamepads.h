#pragma once
// Game controllers through SDL's game controller API: every pad plugged in (at start or later)
// is opened, one unplugged is closed, and their buttons and axes reach Input as one pad (a button
// is held while any pad holds it; an axis follows the pad that moves it furthest). The window
// passes its SDL events here; tests can drive it with SDL's virtual joysticks.
#include <array>
#include <cstdint>
#include <map>

#include "platform/PadBindings.h"

union SDL_Event;
struct _SDL_GameController;

namespace kv {

class Gamepads {
public:
    Gamepads() = default;
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;
    ~Gamepads();

    // Starts SDL's game controller subsystem; false (logged once as info) when it cannot start.
    bool Start();
    // Closes every pad (what they held is let go) and stops the subsystem; before SDL_Quit.
    void Stop();
    // Takes the controller events (added, removed, buttons, axes); false for any other event.
    bool Handle(const SDL_Event& e);
    int Count() const { return static_cast<int>(pads_.size()); }

private:
    struct Pad {
        _SDL_GameController* controller = nullptr;
        std::array<bool, static_cast<std::size_t>(PadButton::Count)> buttons{};
        std::array<float, static_cast<std::size_t>(PadAxis::Count)> axes{};
    };
    void Open(int deviceIndex);
    void Close(std::int32_t instance);
    void Publish() const;

    bool started_ = false;
    std::map<std::int32_t, Pad> pads_;  // by joystick instance id
};

// SDL's axis value as Input takes it: sticks -1…1 with y up, triggers 0…1.
float PadAxisFromSdl(PadAxis axis, std::int16_t value);

}  // namespace kv
