#include "platform/Input.h"

namespace kv {
namespace {

struct State {
    std::unordered_map<std::string, float> axes;
    std::set<int> keysFed, keysDown;
    std::set<int> downFed, upFed, down, up, held;
    glm::vec2 pointer{0, 0};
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
bool Input::PointerDown(int button) { return S().down.contains(button); }
bool Input::PointerUp(int button) { return S().up.contains(button); }
bool Input::PointerHeld(int button) { return S().held.contains(button); }
glm::vec2 Input::PointerPosition() { return S().pointer; }

void Input::FeedAxis(const std::string& name, float value) { S().axes[name] = value; }
void Input::FeedKeyDown(int key) { S().keysFed.insert(key); }
void Input::FeedPointerDown(int button, glm::vec2 position) {
    S().downFed.insert(button);
    S().pointer = position;
}
void Input::FeedPointerUp(int button, glm::vec2 position) {
    S().upFed.insert(button);
    S().pointer = position;
}
void Input::FeedPointerPosition(glm::vec2 position) { S().pointer = position; }

void Input::Sample() {
    State& s = S();
    s.keysDown = std::move(s.keysFed);
    s.keysFed.clear();
    s.down = std::move(s.downFed);
    s.downFed.clear();
    s.up = std::move(s.upFed);
    s.upFed.clear();
    for (int b : s.down) s.held.insert(b);
    for (int b : s.up) s.held.erase(b);
}

void Input::Reset() { S() = State{}; }

}  // namespace kv
