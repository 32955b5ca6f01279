/*
 * Collects input events as they are fed and turns them into per-frame state. Feed calls for keys,
 * buttons and touches fill pending containers; Sample takes those over into the ones the queries
 * read, so these answers hold until the next Sample or Reset. Axis values and the pointer position
 * skip that step and show at once.
 */
#include "platform/Input.h"

#include <SDL_keyboard.h>

namespace kv {
namespace {

struct State {
    std::unordered_map<std::string, float> axes;
    std::set<int> keysFed, keysDown;
    // Unlike keysFed, keysHeldFed is not drained by a sample; a key stays in it until its up event
    // or ReleaseAllKeys.
    std::set<int> keysHeldFed, keysHeld;
    bool movementKeysHeld = false;  // at the last sample
    std::set<int> downFed, upFed, down, up, held;
    glm::vec2 pointer{0, 0};
    std::map<int, Input::Touch> touchesFed;  // by id
    std::vector<Input::Touch> touches;
};

State& S() {
    static State s;
    return s;
}

}  // namespace

float Input::Axis(const std::string& name) {
    auto it = S().axes.find(name);
    return it == S().axes.end() ? 0.0f : it->second;
}
bool Input::KeyPressed(int key) { return S().keysDown.contains(key); }
bool Input::KeyHeld(int key) { return S().keysHeld.contains(key); }
bool Input::PointerDown(int button) { return S().down.contains(button); }
bool Input::PointerUp(int button) { return S().up.contains(button); }
bool Input::PointerHeld(int button) { return S().held.contains(button); }
glm::vec2 Input::PointerPosition() { return S().pointer; }

void Input::FeedAxis(const std::string& name, float value) { S().axes[name] = value; }
void Input::FeedKeyDown(int key) {
    S().keysFed.insert(key);
    S().keysHeldFed.insert(key);
}
void Input::FeedKeyUp(int key) { S().keysHeldFed.erase(key); }
void Input::ReleaseAllKeys() { S().keysHeldFed.clear(); }
void Input::FeedPointerDown(int button, glm::vec2 position) {
    S().downFed.insert(button);
    S().pointer = position;
}
void Input::FeedPointerUp(int button, glm::vec2 position) {
    S().upFed.insert(button);
    S().pointer = position;
}
void Input::FeedPointerPosition(glm::vec2 position) { S().pointer = position; }

const std::vector<Input::Touch>& Input::Touches() { return S().touches; }

void Input::FeedTouchDown(int id, glm::vec2 position) { S().touchesFed[id] = Touch{id, position, true, false}; }

void Input::FeedTouchMove(int id, glm::vec2 position) {
    if (auto it = S().touchesFed.find(id); it != S().touchesFed.end()) it->second.position = position;
}

void Input::FeedTouchUp(int id, glm::vec2 position) {
    if (auto it = S().touchesFed.find(id); it != S().touchesFed.end()) {
        it->second.position = position;
        it->second.ended = true;
    }
}

namespace {

// Held keys as the two movement axes; false when no movement key is held.
bool MovementFromKeys(const std::set<int>& held, float& horizontal, float& vertical) {
    // Two keys for one direction count once: D with the right arrow gives 1, not 2. A with D gives
    // 0, yet the function still returns true.
    auto any = [&](int a, int b) { return held.contains(a) || held.contains(b) ? 1.0f : 0.0f; };
    const float right = any('d', SDLK_RIGHT), left = any('a', SDLK_LEFT);
    const float up = any('w', SDLK_UP), down = any('s', SDLK_DOWN);
    horizontal = right - left;
    vertical = up - down;
    return right + left + up + down > 0;
}

}  // namespace

void Input::Sample() {
    State& s = S();
    // A moved-from set has unspecified content, hence the explicit clear.
    s.keysDown = std::move(s.keysFed);
    s.keysFed.clear();
    s.keysHeld = s.keysHeldFed;
    float horizontal = 0, vertical = 0;
    const bool moving = MovementFromKeys(s.keysHeld, horizontal, vertical);
    // The first sample after the last release writes zeros; without it a released D would leave
    // Horizontal at 1. After that, fed values stand.
    if (moving || s.movementKeysHeld) {
        s.axes["Horizontal"] = horizontal;
        s.axes["Vertical"] = vertical;
    }
    s.movementKeysHeld = moving;
    s.down = std::move(s.downFed);
    s.downFed.clear();
    s.up = std::move(s.upFed);
    s.upFed.clear();
    // Presses go in before releases come out, so a click that starts and ends between two samples
    // reports down and up but not held.
    for (int b : s.down) s.held.insert(b);
    for (int b : s.up) s.held.erase(b);
    s.touches.clear();
    for (auto it = s.touchesFed.begin(); it != s.touchesFed.end();) {
        // The copy is taken before began is cleared, so began shows in one sample only. A tap
        // between two samples is listed once with both flags set, then erased.
        s.touches.push_back(it->second);
        it->second.began = false;
        it = it->second.ended ? s.touchesFed.erase(it) : std::next(it);
    }
}

void Input::Reset() { S() = State{}; }

int Input::KeyFromName(const std::string& name) {
    if (name.empty()) return 0;
    return static_cast<int>(SDL_GetKeyFromName(name.c_str()));
}

}  // namespace kv
