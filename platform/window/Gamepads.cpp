/*
 * Merges the game controllers SDL reports into the one pad that Input knows. Once Start has run,
 * Handle is the entry point: device events add or remove entries in pads_, keyed by joystick
 * instance id, and button and axis events update the state kept for one pad. Publish then
 * recomputes the merged state from pads_ and feeds it to Input, so letting go of a button on one
 * pad does not release it while another pad holds it.
 */
#include "platform/window/Gamepads.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Input.h"
#include "platform/Log.h"

namespace kv {

float PadAxisFromSdl(PadAxis axis, std::int16_t value) {
    // The integer range is lopsided: -32768 / 32767 is about -1.00003, which the clamp brings back
    // to -1.
    const float v = std::clamp(static_cast<float>(value) / 32767.0f, -1.0f, 1.0f);
    switch (axis) {
        case PadAxis::LeftY:
        case PadAxis::RightY: return -v;  // SDL counts down as positive
        case PadAxis::LeftTrigger:
        case PadAxis::RightTrigger: return std::max(0.0f, v);
        default: return v;
    }
}

Gamepads::~Gamepads() { Stop(); }

void Gamepads::Stop() {
    if (!started_) return;
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
    pads_.clear();
    // With pads_ empty this feeds false for the buttons and 0 for the axes, so nothing stays held
    // after the stop.
    Publish();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started_ = false;
}

bool Gamepads::Start() {
    if (started_) return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        Log::Info(std::string("Game controllers are not available: ") + SDL_GetError());
        return false;
    }
    started_ = true;
    // Pads already plugged in arrive as "added" events, like those plugged in later.
    return true;
}

void Gamepads::Open(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c) {
        Log::Warning(std::string("A game controller could not be opened: ") + SDL_GetError());
        return;
    }
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    if (pads_.contains(id)) {  // the same pad announced twice: keep the first handle
        // SDL counts the opens of a controller, so this close undoes the second open and leaves
        // the stored handle valid.
        SDL_GameControllerClose(c);
        return;
    }
    pads_[id].controller = c;
    const char* name = SDL_GameControllerName(c);
    Log::Info(std::string("Game controller connected: ") + (name ? name : "unnamed"));
}

void Gamepads::Close(std::int32_t instance) {
    auto it = pads_.find(instance);
    if (it == pads_.end()) return;
    SDL_GameControllerClose(it->second.controller);
    pads_.erase(it);
    Log::Info("Game controller disconnected");
    Publish();  // what it held is let go
}

void Gamepads::Publish() const {
    for (std::size_t b = 0; b < static_cast<std::size_t>(PadButton::Count); ++b) {
        bool held = false;
        for (const auto& [id, pad] : pads_) held = held || pad.buttons[b];
        Input::FeedPadButton(static_cast<PadButton>(b), held);
    }
    for (std::size_t a = 0; a < static_cast<std::size_t>(PadAxis::Count); ++a) {
        float value = 0;
        // Compares magnitudes but keeps the sign: 0.3 and -0.8 give -0.8. On a tie the lower
        // instance id wins.
        for (const auto& [id, pad] : pads_)
            if (std::abs(pad.axes[a]) > std::abs(value)) value = pad.axes[a];
        Input::FeedPadAxis(static_cast<PadAxis>(a), value);
    }
}

bool Gamepads::Handle(const SDL_Event& e) {
    switch (e.type) {
        // The field named which is a device index in the added event but an instance id in the
        // removed one.
        case SDL_CONTROLLERDEVICEADDED: Open(e.cdevice.which); return true;
        case SDL_CONTROLLERDEVICEREMOVED: Close(e.cdevice.which); return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            auto it = pads_.find(e.cbutton.which);
            // SDL's button number indexes the array directly, so PadButton must keep SDL's order;
            // numbers past its end are swallowed.
            if (it == pads_.end() || e.cbutton.button >= static_cast<int>(PadButton::Count)) return true;
            it->second.buttons[e.cbutton.button] = e.type == SDL_CONTROLLERBUTTONDOWN;
            Publish();
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            auto it = pads_.find(e.caxis.which);
            if (it == pads_.end() || e.caxis.axis >= static_cast<int>(PadAxis::Count)) return true;
            const auto axis = static_cast<PadAxis>(e.caxis.axis);
            it->second.axes[e.caxis.axis] = PadAxisFromSdl(axis, e.caxis.value);
            Publish();
            return true;
        }
        default: return false;
    }
}

}  // namespace kv
