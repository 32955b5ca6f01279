/*
 * Gathers device events in one process-wide state and turns them, once per frame, into what the
 * query functions report. The feeding functions fill pending sets whose names end in "Fed"; Sample
 * moves or copies these into the sets the readers see, then derives pad actions, stick axes and
 * key movement in that order. A press fed between two samples is therefore reported for one frame,
 * however briefly it lasted. Named axes, the pointer position and pad axis values have no pending
 * copy and change as soon as they are fed. Nothing is locked, so feeding, sampling and reading
 * must not overlap across threads.
 */
#include "platform/Input.h"

#include <SDL_keyboard.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>

#include "platform/Time.h"

namespace kv {
namespace {

struct State {
    std::unordered_map<std::string, float> axes;
    std::set<int> keysFed, keysDown;
    // keysHeldFed follows the device and survives sampling, while keysFed is emptied by each
    // sample. A key tapped between two samples thus shows up in keysDown but not in keysHeld.
    std::set<int> keysHeldFed, keysHeld;
    bool movementKeysHeld = false;  // at the last sample
    std::set<int> downFed, upFed, down, up, held;
    glm::vec2 pointer{0, 0};
    std::map<int, Input::Touch> touchesFed;  // by id
    std::vector<Input::Touch> touches;
    std::set<std::string> axesFed;  // fed since the last sample

    static constexpr std::size_t kButtons = static_cast<std::size_t>(PadButton::Count);
    std::bitset<kButtons> padHeldFed, padPressedFed, padHeld, padPressed;
    std::array<float, static_cast<std::size_t>(PadAxis::Count)> padAxes{};
    PadBindings bindings;
    std::set<std::string> actionsHeld, actionsPressed, actionsReleased;
    std::vector<bool> stickMoving;              // per Position binding: it wrote the axes last sample
    std::map<std::string, float> rateAdded;     // per Rate axis: what the last sample added
};

State& S() {
    static State s;
    return s;
}

}  // namespace

// Looks up without inserting, so asking for an axis that was never written gives 0 and leaves the
// map alone.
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

void Input::FeedAxis(const std::string& name, float value) {
    S().axes[name] = value;
    // Tells SamplePadSticks that this value is fresh and does not contain the amount a Rate stick
    // added last time.
    S().axesFed.insert(name);
}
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

// A move for an id that is not down is dropped, so a late event cannot start a touch.
void Input::FeedTouchMove(int id, glm::vec2 position) {
    if (auto it = S().touchesFed.find(id); it != S().touchesFed.end()) it->second.position = position;
}

void Input::FeedTouchUp(int id, glm::vec2 position) {
    if (auto it = S().touchesFed.find(id); it != S().touchesFed.end()) {
        it->second.position = position;
        // The touch is only marked here and erased by Sample, after readers have been given it
        // once more. One that goes down and up between samples is listed once with both began and
        // ended set.
        it->second.ended = true;
    }
}

bool Input::PadHeld(PadButton b) { return S().padHeld.test(static_cast<std::size_t>(b)); }
bool Input::PadPressed(PadButton b) { return S().padPressed.test(static_cast<std::size_t>(b)); }
float Input::PadAxisValue(PadAxis a) { return S().padAxes[static_cast<std::size_t>(a)]; }
bool Input::ActionPressed(const std::string& a) { return S().actionsPressed.contains(a); }
bool Input::ActionHeld(const std::string& a) { return S().actionsHeld.contains(a); }
bool Input::ActionReleased(const std::string& a) { return S().actionsReleased.contains(a); }

void Input::SetPadBindings(PadBindings bindings) {
    S().bindings = std::move(bindings);
    // The flags are indexed by binding, so they restart together with the new list.
    S().stickMoving.assign(S().bindings.sticks.size(), false);
    S().rateAdded.clear();
}

void Input::FeedPadButton(PadButton b, bool down) {
    const auto i = static_cast<std::size_t>(b);
    if (i >= State::kButtons) return;
    // Only a change from up to down counts as a press, so repeated down events add none. The mark
    // outlives a release before the next sample, which is how SamplePadActions sees quick taps.
    if (down && !S().padHeldFed.test(i)) S().padPressedFed.set(i);
    S().padHeldFed.set(i, down);
}

void Input::FeedPadAxis(PadAxis a, float value) {
    const auto i = static_cast<std::size_t>(a);
    // NaN has to be refused here because std::clamp would let it through. Triggers are kept in 0
    // to 1, other axes in -1 to 1.
    if (i >= S().padAxes.size() || !std::isfinite(value)) return;
    const bool trigger = a == PadAxis::LeftTrigger || a == PadAxis::RightTrigger;
    S().padAxes[i] = std::clamp(value, trigger ? 0.0f : -1.0f, 1.0f);
}

namespace {

// A stick's deflection outside the dead zone round its centre, rescaled so it still reaches 1.
glm::vec2 OutsideDeadZone(glm::vec2 v, float deadZone) {
    const float length = glm::length(v);
    if (length <= deadZone || length <= 0) return glm::vec2(0);
    // With a dead zone of 0.2, a deflection of 0.6 becomes (0.6 - 0.2) / 0.8 = 0.5 in the same
    // direction. The cap holds a corner such as (1, 1), of length 1.41, to 1, and the 1e-6 avoids
    // dividing by zero when the dead zone is 1.
    const float scaled = std::min(1.0f, (length - deadZone) / std::max(1e-6f, 1 - deadZone));
    return v / length * scaled;
}

// Collects the actions held now and compares them with last frame's set to find presses and
// releases. Because it compares actions and not buttons, a second button bound to an action
// already held causes no new press.
void SamplePadActions(State& s) {
    std::set<std::string> held, tapped;  // tapped: down and up again within the frame
    for (const auto& [button, action] : s.bindings.buttons) {
        const auto i = static_cast<std::size_t>(button);
        if (i >= State::kButtons) continue;
        if (s.padHeld.test(i)) held.insert(action);
        else if (s.padPressed.test(i)) tapped.insert(action);
    }
    for (const auto& [axis, action] : s.bindings.triggers)
        if (static_cast<std::size_t>(axis) < s.padAxes.size() && s.padAxes[static_cast<std::size_t>(axis)] > 0.5f)
            held.insert(action);
    s.actionsPressed.clear();
    s.actionsReleased.clear();
    for (const std::string& a : held)
        if (!s.actionsHeld.contains(a)) s.actionsPressed.insert(a);
    for (const std::string& a : s.actionsHeld)
        if (!held.contains(a)) s.actionsReleased.insert(a);
    // A tap is in neither held set, so the comparisons above miss it. It is reported as pressed
    // and released in the same frame, unless another input holds the action or it was held last
    // frame.
    for (const std::string& a : tapped)
        if (!held.contains(a) && !s.actionsHeld.contains(a)) s.actionsPressed.insert(a), s.actionsReleased.insert(a);
    // Must stay last: everything above still needs the previous frame's set.
    s.actionsHeld = std::move(held);
}

void SamplePadSticks(State& s) {
    // Bindings present from the start have not been through SetPadBindings, so the flags can be
    // shorter than the list.
    s.stickMoving.resize(s.bindings.sticks.size(), false);
    for (std::size_t i = 0; i < s.bindings.sticks.size(); ++i) {
        const PadStickBinding& b = s.bindings.sticks[i];
        const auto xi = static_cast<std::size_t>(b.x), yi = static_cast<std::size_t>(b.y);
        if (xi >= s.padAxes.size() || yi >= s.padAxes.size()) continue;
        const glm::vec2 v = OutsideDeadZone({s.padAxes[xi], s.padAxes[yi]}, s.bindings.deadZone);
        if (b.mode == PadStickBinding::Mode::Position) {
            const bool moving = v != glm::vec2(0);
            // The frame after the stick returns to its centre still writes, which sets the axes to
            // 0. From then on they are left to whatever else feeds them.
            if (moving || s.stickMoving[i]) {
                s.axes[b.xAxis] = v.x * b.scale;
                s.axes[b.yAxis] = v.y * b.scale;
            }
            s.stickMoving[i] = moving;
            continue;
        }
        // What the last sample added goes again unless a device fed the axis since.
        const glm::vec2 add = v * b.scale * static_cast<float>(std::max(0.0, Time::realFrameTime));
        const std::pair<const std::string&, float> parts[] = {{b.xAxis, add.x}, {b.yAxis, add.y}};
        for (const auto& [name, amount] : parts) {
            // If an axis fed 3 got 0.5 from the stick, it reads 3.5; with no new feed, the next
            // sample goes back to 3 before adding its own amount. Without that step the additions
            // would pile up frame after frame.
            float base = s.axes[name];
            if (!s.axesFed.contains(name)) base -= s.rateAdded[name];
            s.axes[name] = base + amount;
            s.rateAdded[name] = amount;
        }
    }
}

}  // namespace

namespace {

// Held keys as the two movement axes; false when no movement key is held.
bool MovementFromKeys(const std::set<int>& held, float& horizontal, float& vertical) {
    auto any = [&](int a, int b) { return held.contains(a) || held.contains(b) ? 1.0f : 0.0f; };
    const float right = any('d', SDLK_RIGHT), left = any('a', SDLK_LEFT);
    const float up = any('w', SDLK_UP), down = any('s', SDLK_DOWN);
    horizontal = right - left;
    vertical = up - down;
    // Opposite keys cancel to 0 but still count as held: with A and D both down, Sample writes a
    // horizontal 0 and does not leave the axis to the stick.
    return right + left + up + down > 0;
}

}  // namespace

void Input::Sample() {
    State& s = S();
    s.keysDown = std::move(s.keysFed);
    // A moved-from set has unspecified contents, so it is cleared explicitly; the pointer sets
    // below need the same.
    s.keysFed.clear();
    s.keysHeld = s.keysHeldFed;
    s.padPressed = s.padPressedFed;
    s.padPressedFed.reset();
    s.padHeld = s.padHeldFed;
    SamplePadActions(s);
    // Before the keys: a held movement key wins over the stick.
    SamplePadSticks(s);
    // Cleared only now, since SamplePadSticks has just relied on it.
    s.axesFed.clear();
    float horizontal = 0, vertical = 0;
    const bool moving = MovementFromKeys(s.keysHeld, horizontal, vertical);
    // In the frame the last movement key comes up both values are 0. Without this final write the
    // axes would stay at their last value and movement would go on.
    if (moving || s.movementKeysHeld) {
        s.axes["Horizontal"] = horizontal;
        s.axes["Vertical"] = vertical;
    }
    s.movementKeysHeld = moving;
    s.down = std::move(s.downFed);
    s.downFed.clear();
    s.up = std::move(s.upFed);
    s.upFed.clear();
    // Downs are applied before ups, so a click that starts and ends between samples reports both
    // events and does not leave the button held.
    for (int b : s.down) s.held.insert(b);
    for (int b : s.up) s.held.erase(b);
    s.touches.clear();
    for (auto it = s.touchesFed.begin(); it != s.touchesFed.end();) {
        // The copy is taken before began is cleared, so readers see that flag in the touch's first
        // frame only.
        s.touches.push_back(it->second);
        it->second.began = false;
        it = it->second.ended ? s.touchesFed.erase(it) : std::next(it);
    }
}

void Input::Reset() { S() = State{}; }

int Input::KeyFromName(const std::string& name) {
    if (name.empty()) return 0;
    // SDL's code for an unknown key is 0, the same answer as for an empty name.
    return static_cast<int>(SDL_GetKeyFromName(name.c_str()));
}

}  // namespace kv
